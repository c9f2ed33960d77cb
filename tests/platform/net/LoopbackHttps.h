#pragma once
// An HTTPS server on 127.0.0.1 for network tests, with a certificate made by the openssl program
// when the test starts. Clients trust it through HttpRequest::caFile, never by switching checks off.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace testnet {

struct Certificate {
    std::string certFile, keyFile;
};

// A self-signed certificate for `names` (an openssl subjectAltName list) in `dir`.
inline Certificate makeCertificate(const std::filesystem::path& dir, const std::string& stem,
                                   const std::string& names = "DNS:localhost,IP:127.0.0.1") {
    std::filesystem::create_directories(dir);
    Certificate c{(dir / (stem + ".crt")).string(), (dir / (stem + ".key")).string()};
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + stem +
                            " -addext subjectAltName=" + names + " -keyout '" + c.keyFile + "' -out '" +
                            c.certFile + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    return c;
}

// A fresh directory under the system's temporary folder.
inline std::filesystem::path freshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs an httplib server on a free loopback port until destroyed.
class Server {
public:
    explicit Server(const Certificate& cert)
        : server_(std::make_unique<httplib::SSLServer>(cert.certFile.c_str(), cert.keyFile.c_str())) {}
    Server() : server_(std::make_unique<httplib::Server>()), plain_(true) {}
    ~Server() { stop(); }

    httplib::Server& routes() { return *server_; }

    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string base(const std::string& host = "127.0.0.1") const {
        return std::string(plain_ ? "http://" : "https://") + host + ":" + std::to_string(port_);
    }

private:
    std::unique_ptr<httplib::Server> server_;
    bool plain_ = false;
    std::thread thread_;
    int port_ = 0;
};

// A loopback port that nothing listens on: bound once, then released.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace testnet
