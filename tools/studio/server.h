// The HTTP side of the studio: checks every request (token, Host, Origin, size), parses and
// validates it, hands the engine work to the worker and answers in JSON or raw pixels.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace studio {

class Studio;
class Worker;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8420;    // 0 picks a free port
    std::string webDir; // serve the page from here instead of the embedded copy
    std::string token;
    std::size_t maxUpload = std::size_t{200} << 20;
};

class Server {
  public:
    Server(const ServerOptions& options, Worker& worker, Studio& studio);
    ~Server();
    // Binds; returns the port, or -1.
    int bind();
    // Serves until stop().
    void run();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace studio
