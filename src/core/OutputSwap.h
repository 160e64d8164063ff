#pragma once
// The documentation an output folder holds stays whole until a new run's is: one run per
// output folder at a time (a lock file beside it), the earlier folder moved aside while the new
// one is written at the same path, then dropped when the run succeeds or put back when it fails
// or is stopped. A run killed outright leaves the aside folder; the next run puts it back before
// anything else, and clears the modern site's half-written folders.

#include <memory>
#include <string>

namespace vellumark {

class OutputSwap {
  public:
    // Takes the lock of `folder` (waiting for it when `wait`, else refusing at once), repairs
    // what a killed run left and moves the earlier documentation aside. Null, with one line in
    // `problem`, when another run holds the lock or the folder cannot be moved aside.
    static std::unique_ptr<OutputSwap> Begin(const std::string& folder, bool wait,
                                             std::string* problem);
    // Not finished: the run failed, the earlier documentation is put back.
    ~OutputSwap();
    OutputSwap(const OutputSwap&) = delete;
    OutputSwap& operator=(const OutputSwap&) = delete;

    // Keeps the new documentation and drops the earlier one (`succeeded`), or drops the new one
    // and puts the earlier one back. Without earlier documentation what was written stays.
    void Finish(bool succeeded);
    bool HadEarlier() const { return hadEarlier_; }

    // The names beside the folder: the lock file and the earlier documentation moved aside.
    static std::string LockPath(const std::string& folder);
    static std::string AsidePath(const std::string& folder);
    // Puts back or removes what a run killed in the middle left (call with the lock held).
    static void Recover(const std::string& folder);

  private:
    OutputSwap(std::string folder, int lockFd) : folder_(std::move(folder)), lockFd_(lockFd) {}

    std::string folder_;
    int lockFd_;
    bool hadEarlier_ = false;
    bool finished_ = false;
};

}  // namespace vellumark
