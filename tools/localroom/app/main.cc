// zvrtc-localroom: the local room server on loopback.
//
//   zvrtc-localroom [--dir DIR] [--bind ADDRESS] [--signal-port PORT]
//                   [--service-port PORT]
//
// The room service (auth and relay-token requests) and the telemetry
// endpoint answer HTTPS on the service port (default 8443), the signalling
// server WSS on the signal port.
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

std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream file(path);
  if (!file)
    return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  *text = buffer.str();
  return true;
}

bool PrepareCertificates(const std::string& dir, const std::string& bind) {
  using zelvo::localroom::CertificateAuthority;
  mkdir(dir.c_str(), 0700);
  std::string ca_pem, ca_key;
  std::unique_ptr<CertificateAuthority> ca;
  if (ReadFile(dir + "/ca.pem", &ca_pem) &&
      ReadFile(dir + "/ca.key", &ca_key)) {
    ca = CertificateAuthority::Load(ca_pem, ca_key);
  }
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
  return ca->IssueServerCertificate({"localhost", bind, "::1"}, 30, &server) &&
         CertificateAuthority::WriteFile(dir + "/server.pem",
                                         server.certificate_pem) &&
         CertificateAuthority::WriteFile(dir + "/server.key",
                                         server.private_key_pem);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "localroom-data";
  std::string bind = "127.0.0.1";
  int signal_port = 8444;
  int service_port = 8443;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!strcmp(argv[i], "--bind"))
      bind = argv[i + 1];
    else if (!strcmp(argv[i], "--signal-port"))
      signal_port = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--service-port"))
      service_port = atoi(argv[i + 1]);
    else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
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
  room_service.Register(&https);
  telemetry.Register(&https);
  if (!https.is_valid() || !https.bind_to_port(bind.c_str(), service_port)) {
    fprintf(stderr, "cannot listen on %s:%d\n", bind.c_str(), service_port);
    return 1;
  }
  std::thread https_thread([&https] { https.listen_after_bind(); });

  printf("signalling wss://%s:%d/ room service https://%s:%d/ (CA %s/ca.pem)\n",
         bind.c_str(), server.port(), bind.c_str(), service_port, dir.c_str());
  fflush(stdout);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  while (!g_stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  https.stop();
  https_thread.join();
  return 0;
}
