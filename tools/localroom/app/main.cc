// zvrtc-localroom: the local room server on loopback.
//
//   zvrtc-localroom [--dir DIR] [--bind ADDRESS] [--signal-port PORT]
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

#include "tools/localroom/certificate_authority.h"
#include "tools/localroom/signal_server.h"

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
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!strcmp(argv[i], "--bind"))
      bind = argv[i + 1];
    else if (!strcmp(argv[i], "--signal-port"))
      signal_port = atoi(argv[i + 1]);
    else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (!PrepareCertificates(dir, bind)) {
    fprintf(stderr, "cannot make the certificates in %s\n", dir.c_str());
    return 1;
  }
  zelvo::localroom::SignalServer::Options options;
  options.bind_address = bind;
  options.port = signal_port;
  options.certificate_path = dir + "/server.pem";
  options.private_key_path = dir + "/server.key";
  zelvo::localroom::SignalServer server(options);
  if (!server.started()) {
    fprintf(stderr, "cannot listen on %s:%d\n", bind.c_str(), signal_port);
    return 1;
  }
  printf("signalling wss://%s:%d/ (CA %s/ca.pem)\n", bind.c_str(),
         server.port(), dir.c_str());
  fflush(stdout);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  while (!g_stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
