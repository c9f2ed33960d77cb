#pragma once
#include <string>

namespace rut {

// A private Xvfb server for tests, benchmarks and screenshot runs where there is no display. It
// takes the first free display number, points DISPLAY at it and selects Mesa's software GL; stop()
// (or the destructor) ends the server and puts DISPLAY back.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The Xvfb program on PATH, or empty.
    static std::string findServer();
    bool start(int width, int height, std::string& error);
    void stop();
    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }  // ":N"

private:
    int pid_ = -1;
    std::string name_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace rut
