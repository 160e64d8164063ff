// The text report format: title and sections.
#include "docbuilder/TextReport.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(TextReport, TitleIsUpperCase) {
    EXPECT_EQ(GetTextReportTitle("Sales"), "DATABASE SALES\r\n\r\n");
    EXPECT_EQ(GetTextReportTitle("caf\xC3\xA9_\xC3\xBF\xC5\x82\xD0\xB4\xCE\xB1 1"),
              "DATABASE CAF\xC3\x89_\xC5\xB8\xC5\x81\xD0\x94\xCE\x91 1\r\n\r\n");
}

TEST(TextReport, SectionsWithObjectsAndWithNone) {
    TextReportSection tables("TABLES");
    tables.AddObject("Customer");
    tables.AddObject("Orders");
    EXPECT_EQ(tables.Count(), 2);
    EXPECT_EQ(tables.Text(), "TABLES\r\n\r\nCustomer\r\nOrders\r\n\r\n");

    TextReportSection views("VIEWS");
    views.AddNoneFound("No views were found.");
    EXPECT_EQ(views.Count(), 0);
    EXPECT_EQ(views.Text(), "VIEWS\r\n\r\nNo views were found.\r\n\r\n");
    // Together with the title: the lines of a database with two tables and no views.
    EXPECT_EQ(GetTextReportTitle("Sales") + tables.Text() + views.Text(),
              "DATABASE SALES\r\n\r\nTABLES\r\n\r\nCustomer\r\nOrders\r\n\r\nVIEWS\r\n\r\n"
              "No views were found.\r\n\r\n");
}

}  // namespace
}  // namespace vellumark
