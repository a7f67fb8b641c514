// The other end of a FIFO that a program under test writes into or reads
// from. Each end opens without blocking and keeps trying, so that a program
// that fails before it opens the FIFO makes the test fail, never hang.
#pragma once

#include <atomic>
#include <string>
#include <thread>

// Collects what is written into the FIFO at `path` until finish().
class FifoReader {
  public:
    explicit FifoReader(const std::string& path);
    ~FifoReader();
    // Called after the writer has ended: everything it wrote.
    std::string finish();

  private:
    int fd_ = -1;
    std::atomic<bool> done_ = false;
    std::string text_;
    std::thread thread_;
};

// Writes `text` into the FIFO at `path` once a reader opens it; finish()
// gives up waiting for one.
class FifoFeeder {
  public:
    FifoFeeder(const std::string& path, std::string text);
    ~FifoFeeder();
    // Called after the reader has ended: whether all of the text was written.
    bool finish();

  private:
    std::atomic<bool> done_ = false;
    std::atomic<bool> written_ = false;
    std::thread thread_;
};
