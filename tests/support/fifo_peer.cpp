/*
 * Plays the far end of a FIFO on a thread of its own, polling every millisecond until its work or
 * the wait is over. finish() sets done_ and joins the thread; the destructors call it too, and
 * joinable() makes a second call harmless. The results are read after the join, so text_ needs no
 * lock.
 */
#include "support/fifo_peer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace {

void pause_briefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

FifoReader::FifoReader(const std::string& path)
    : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] {
          char block[4096];
          while (fd_ >= 0) {
              const bool ended = done_.load();  // read before the last drain
              const ssize_t length = read(fd_, block, sizeof block);
              if (length > 0) {
                  text_.append(block, static_cast<std::size_t>(length));
              } else if (ended && (length == 0 || errno == EAGAIN)) {
                  break;
              } else {
                  pause_briefly();
              }
          }
      }) {}

FifoReader::~FifoReader() {
    finish();
}

std::string FifoReader::finish() {
    if (thread_.joinable()) {
        done_.store(true);
        thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    return text_;
}

FifoFeeder::FifoFeeder(const std::string& path, std::string text)
    : thread_([this, path, text = std::move(text)] {
          int fd = -1;
          // A non-blocking open for writing fails until a reader has the FIFO open.
          while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !done_.load())
              pause_briefly();
          if (fd < 0) return;
          // Back to blocking, so that a text larger than the FIFO's buffer waits for the reader
          // instead of being cut short.
          fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
          const ssize_t length = write(fd, text.data(), text.size());
          written_.store(length == static_cast<ssize_t>(text.size()));
          close(fd);
      }) {}

FifoFeeder::~FifoFeeder() {
    finish();
}

bool FifoFeeder::finish() {
    if (thread_.joinable()) {
        done_.store(true);
        thread_.join();
    }
    return written_;
}
