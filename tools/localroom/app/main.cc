// zvrtc-localroom: the local room server on loopback.
//
//   zvrtc-localroom [--dir DIR] [--bind ADDRESS] [--signal-port PORT]
//                   [--service-port PORT]
//
// The room service (room-token, auth and relay-token requests) and the
// telemetry endpoint answer HTTPS on the service port (default 8443), the
// signalling server WSS on the signal port (default 8444), and the media
// forwarder carries each room's media. --help prints the options.
//
// At first start it makes a CA and a server certificate for localhost and
// the bind address in DIR (default ./localroom-data); clients trust it
// through ZVRTC_CA_FILE=DIR/ca.pem.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/localroom/certificate_authority.h"
#include "tools/localroom/room_service/room_service.h"
#include "tools/localroom/signal_server.h"
#include "tools/localroom/telemetry/telemetry_endpoint.h"

namespace {

// Set by the signal handler and polled by main's wait loop. It is atomic because a signal can
// arrive on a different thread from the one that reads it.
std::atomic<bool> g_stop{false};

// Only stores a flag, since very little may be called from inside a signal handler. The real
// shutdown runs in main once its loop sees the flag.
void OnSignal(int) {
  g_stop = true;
}

// Reads the whole file into text and returns false, leaving text as it was, when the file can't be
// opened. An empty file still counts as read and gives an empty string, which
// CertificateAuthority::Load then turns down as PEM.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream file(path);
  if (!file)
    return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  *text = buffer.str();
  return true;
}

// Leaves ca.pem, ca.key, server.pem and server.key in dir, and returns false as soon as one can't
// be made or written. The CA is kept from one start to the next so that clients go on trusting the
// same ca.pem, while the server pair is issued afresh each time.
bool PrepareCertificates(const std::string& dir, const std::string& bind) {
  using zelvo::localroom::CertificateAuthority;
  // The result is not checked because the directory normally exists after the first start. If it
  // can't be created, the file writes below fail and report it.
  mkdir(dir.c_str(), 0700);
  std::string ca_pem, ca_key;
  std::unique_ptr<CertificateAuthority> ca;
  if (ReadFile(dir + "/ca.pem", &ca_pem) &&
      ReadFile(dir + "/ca.key", &ca_key)) {
    ca = CertificateAuthority::Load(ca_pem, ca_key);
  }
  // Reached with no CA when either file is unreadable or the two don't load as a matching pair.
  // The new CA overwrites both files, so clients holding the earlier ca.pem have to pick up the
  // new one.
  if (!ca) {
    ca = CertificateAuthority::Create("zvrtc local room CA");
    if (!ca ||
        !CertificateAuthority::WriteFile(dir + "/ca.pem",
                                         ca->certificate_pem()) ||
        !CertificateAuthority::WriteFile(dir + "/ca.key",
                                         ca->private_key_pem())) {
      return false;
    }
  }
  CertificateAuthority::Issued server;
  // The bind address is among the names because clients connect to it directly and check it
  // against the certificate. The 30 days count from this start, as every start issues again.
  return ca->IssueServerCertificate({"localhost", bind, "::1"}, 30, &server) &&
         CertificateAuthority::WriteFile(dir + "/server.pem",
                                         server.certificate_pem) &&
         CertificateAuthority::WriteFile(dir + "/server.key",
                                         server.private_key_pem);
}

void PrintUsage(FILE* out) {
  fprintf(out,
          "usage: zvrtc-localroom [--dir DIR] [--bind ADDRESS] "
          "[--signal-port PORT] [--service-port PORT]\n"
          "\n"
          "The local room server: the room service (room tokens, auth and "
          "relay\n"
          "tokens) and the telemetry endpoint over HTTPS on the service port, "
          "the\n"
          "signalling server over WSS on the signal port, and the media "
          "forwarder.\n"
          "\n"
          "  --dir DIR            data folder: ca.pem, ca.key, server.pem, "
          "server.key\n"
          "                       (made at first start; default "
          "./localroom-data)\n"
          "  --bind ADDRESS       address to listen on (default 127.0.0.1)\n"
          "  --signal-port PORT   signalling port (default 8444)\n"
          "  --service-port PORT  room service and telemetry port (default "
          "8443)\n"
          "\n"
          "Clients trust it with ZVRTC_CA_FILE=DIR/ca.pem and find it with\n"
          "ZVRTC_ROOM_SERVICE=ADDRESS:PORT.\n");
}

}  // namespace

// Returns 0 after --help or a signalled stop, 2 for a usage error and 1 when the certificates or a
// listener can't be set up.
int main(int argc, char** argv) {
  std::string dir = "localroom-data";
  std::string bind = "127.0.0.1";
  int signal_port = 8444;
  int service_port = 8443;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      PrintUsage(stdout);
      return 0;
    }
    // Every option other than help takes a value, so this test comes after the help check;
    // otherwise a lone --help would be refused. An unknown option in last place is also reported
    // here, as lacking a value.
    if (i + 1 >= argc) {
      fprintf(stderr, "option %s needs a value\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    // Steps onto the value, so the option's name is now at i - 1. With "--dir data", i goes from 1
    // to 2, value is "data" and argv[1] is compared below; the loop's own ++i then moves to the
    // next option.
    const char* value = argv[++i];
    if (!strcmp(argv[i - 1], "--dir")) {
      dir = value;
    } else if (!strcmp(argv[i - 1], "--bind")) {
      bind = value;
    } else if (!strcmp(argv[i - 1], "--signal-port")) {
      signal_port = atoi(value);
    } else if (!strcmp(argv[i - 1], "--service-port")) {
      service_port = atoi(value);
    } else {
      fprintf(stderr, "unknown option %s\n", argv[i - 1]);
      PrintUsage(stderr);
      return 2;
    }
  }
  // Has to come before both servers, which load server.pem and server.key from dir by path.
  if (!PrepareCertificates(dir, bind)) {
    fprintf(stderr, "cannot make the certificates in %s\n", dir.c_str());
    return 1;
  }
  zelvo::localroom::RoomService::Config service_config;
  service_config.signaling_url =
      "wss://" + bind + ":" + std::to_string(signal_port);
  service_config.room_server_ips = {bind};
  zelvo::localroom::RoomService room_service(service_config);

  zelvo::localroom::SignalServer::Options options;
  options.bind_address = bind;
  options.port = signal_port;
  options.certificate_path = dir + "/server.pem";
  options.private_key_path = dir + "/server.key";
  // Lets the signalling server check tokens without knowing the room service. The lambda holds a
  // reference, so room_service must outlive server; being declared earlier, it is destroyed later.
  // When a token is refused, room and user are left unset.
  options.read_token = [&room_service](const std::string& token,
                                       std::string* room, std::string* user) {
    zelvo::localroom::RoomService::AccessClaims claims;
    if (!room_service.VerifyAccessToken(token, &claims))
      return false;
    *room = claims.room_name;
    *user = claims.user_id;
    return true;
  };
  zelvo::localroom::SignalServer server(options);
  if (!server.started()) {
    fprintf(stderr, "cannot listen on %s:%d\n", bind.c_str(), signal_port);
    return 1;
  }

  zelvo::localroom::TelemetryEndpoint telemetry;
  httplib::SSLServer https(options.certificate_path.c_str(),
                           options.private_key_path.c_str());
  // Both sets of handlers go onto the one HTTPS server, and before it starts to listen, so no
  // request can arrive ahead of its handler.
  room_service.Register(&https);
  telemetry.Register(&https);
  // Binding here, apart from listening, lets a port already in use end the program with an error
  // before the ready line is printed.
  if (!https.is_valid() || !https.bind_to_port(bind.c_str(), service_port)) {
    fprintf(stderr, "cannot listen on %s:%d\n", bind.c_str(), service_port);
    return 1;
  }
  // listen_after_bind blocks until stop is called, so it gets its own thread and main stays free
  // to wait for a signal.
  std::thread https_thread([&https] { https.listen_after_bind(); });

  printf(
      "signalling wss://%s:%d/ room service https://%s:%d/ media on %s "
      "(CA %s/ca.pem)\n",
      bind.c_str(), server.port(), bind.c_str(), service_port, bind.c_str(),
      dir.c_str());
  // Stdout is fully buffered when it goes to a pipe or file; without the flush, a script waiting
  // for this line would not see it while the server runs.
  fflush(stdout);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  while (!g_stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // stop makes listen_after_bind return, which lets join finish. The join is required, because
  // destroying a thread that is still joinable terminates the program.
  https.stop();
  https_thread.join();
  return 0;
}
