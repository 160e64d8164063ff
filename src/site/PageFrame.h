#pragma once
// The frame every page of the modern site is written in (head, top bar with the search box,
// breadcrumbs, the change mark beside the heading, footer), the writing of the site's files,
// and the summary of what was written.

#include <set>
#include <string>
#include <vector>

#include "site/SitePlan.h"
#include "site/SiteWriter.h"

namespace vellumark::site {

class PageFrame {
  public:
    // Writes under `folder`; `parse`, `settings` and `plan` must outlive the frame.
    PageFrame(const SiteParse& parse, const SiteSettings& settings, const SitePlan& plan,
              std::string folder);

    // Writes one file (its folder made when missing). After the first file that cannot be
    // written nothing more is written; the summary names that file.
    void WriteFile(const std::string& url, const std::string& text);
    // Writes the page `url` with `body` as its content and counts it.
    void WritePage(const std::string& url, const std::string& title,
                   const std::vector<Crumb>& crumbs, const std::string& body);
    void CountDiagram() { ++summary_.Diagrams; }

    // The pages and diagrams written so far, and the first failure.
    const SiteSummary& Summary() const { return summary_; }

  private:
    const SiteParse& parse_;
    const SiteSettings& settings_;
    const SitePlan& plan_;
    std::string folder_;
    SiteSummary summary_;
    std::set<std::string> madeFolders_;
};

}  // namespace vellumark::site
