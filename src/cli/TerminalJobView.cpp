/*
 * Reports job progress on standard error. When standard error is a terminal, changes to the
 * status, item or progress redraw a single in-place line with a 30-cell bar. Otherwise status
 * changes print as plain lines, and progress prints only when it crosses into a new
 * tens-of-percent band. Each distinct failure line prints once, after Finish closes any open bar
 * line, while error text is only accumulated. LockForJob resets the progress counters before a
 * job, and UnlockAfterJob ends the open line.
 */
#include "cli/TerminalJobView.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/TerminalText.h"

namespace vellumark {

TerminalJobView::TerminalJobView() : tty_(::isatty(STDERR_FILENO) == 1) {}

void TerminalJobView::UpdateStatus(const std::string& statusMessage) {
    // An unchanged status is ignored, so repeated calls print no duplicate plain lines.
    if (statusMessage == status_) return;
    status_ = statusMessage;
    if (tty_)
        Draw();
    else if (!statusMessage.empty())
        std::cerr << TerminalSafe(statusMessage) << "\n";
}

void TerminalJobView::UpdateCurrentItem(const std::string& currentItem) {
    item_ = currentItem;
    if (tty_) Draw();
}

void TerminalJobView::RepaintProgress() {
    if (tty_) {
        Draw();
        return;
    }
    int percent = maximum_ > 0 ? static_cast<int>(100.0 * value_ / maximum_) : 0;
    // Since -1/10 is 0, nothing prints below 10% after LockForJob; e.g. value 50 of 200 gives 25,
    // band 2 differs from 0, so "progress 25%" prints.
    if (percent / 10 != lastPercentShown_ / 10 && value_ > 0) {
        lastPercentShown_ = percent;
        std::cerr << "progress " << percent << "%\n";
    }
}

void TerminalJobView::Draw() {
    const int width = 30;
    double fraction = maximum_ > 0 ? value_ / maximum_ : 0;
    if (fraction > 1) fraction = 1;
    // E.g. fraction 0.5 gives 15 '#' followed by 15 '.'.
    int filled = static_cast<int>(fraction * width);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '.');
    std::string text = TerminalSafe(status_);
    if (!item_.empty()) text += " | " + TerminalSafe(item_);
    if (text.size() > 70) text = text.substr(0, 67) + "...";
    // "\r" returns to column one and "\033[K" clears the old tail; no newline is written, so the
    // line stays open until Finish.
    std::fprintf(stderr, "\r\033[K[%s] %3d%% %s", bar.c_str(), static_cast<int>(fraction * 100),
                 text.c_str());
    std::fflush(stderr);
    lineOpen_ = true;
}

void TerminalJobView::AppendErrorText(const std::string& text) {
    // The errors box's text is the job log's; the terminal shows each failure as one line.
    errors_ += text;
}

void TerminalJobView::ShowFailure(const std::string& line) {
    // The counting pass meets a failure that the extracting pass meets again: shown once.
    if (!shownFailures_.insert(line).second) return;
    // Closing the bar line first keeps the failure message off it.
    Finish();
    std::cerr << "vellumark: " << TerminalSafe(line) << "\n";
}

void TerminalJobView::ShowErrorMessage(const std::string& title, const std::string& message) {
    (void)title;
    (void)message;  // already shown through ShowFailure
}

void TerminalJobView::LockForJob() {
    value_ = 0;
    lastPercentShown_ = -1;
}

void TerminalJobView::UnlockAfterJob() {
    Finish();
}

void TerminalJobView::Finish() {
    if (lineOpen_) {
        std::fprintf(stderr, "\n");
        lineOpen_ = false;
    }
}

}  // namespace vellumark
