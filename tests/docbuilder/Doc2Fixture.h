#pragma once
// The hand-made parse of the procedure, trigger, index, full-text, package, job, RTF, text and
// HTML Help tests: project "Ledger" with the databases Sales and Stock on server SRVA (a
// 2005-class connection) and the empty database Empty on SRVB.

#include <cstdint>
#include <string>

#include "SampleParse.h"
#include "docbuilder/DocBuilderClass.h"

namespace vellumark::doctest {

struct Doc2Ids {
    std::int64_t srva = 0, srvb = 0, sales = 0, stock = 0, empty = 0;
    std::int64_t customer = 0, orders = 0, customerName = 0, orderId = 0, orderCustomer = 0;
    std::int64_t getOrders = 0, total = 0, calls = 0, odd = 0;
    std::int64_t insertTrigger = 0, updateTrigger = 0;
    std::int64_t view = 0, viewColumn = 0;
    std::int64_t backup = 0;
};

Doc2Ids Doc2Parse(DocTestBed& bed);

// Every option on (colour coding, dependencies, descriptions in HTML; RTF descriptions off),
// and no HTML Help compiler, so nothing is compiled.
void Doc2Options(DocTestBed& bed);

// A builder set up like a run: output folder made, the RTF report and the text reports
// created with their headers.
void PrepareBuilder(DocTestBed& bed, DocBuilderClass& builder);

}  // namespace vellumark::doctest
