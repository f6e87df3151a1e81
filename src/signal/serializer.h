#ifndef SRC_SIGNAL_SERIALIZER_H_
#define SRC_SIGNAL_SERIALIZER_H_

#include <string>

namespace Json {
class Value;
}

namespace zelvo {

// A protocol record with its own JSON form. Records are held by value, so
// the base has no virtual destructor.
class Serializer {
 public:
  virtual std::string Serialize() = 0;
  virtual void Deserialize(const Json::Value& value) = 0;

 protected:
  ~Serializer() = default;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SERIALIZER_H_
