/*
 * Supplies the test program's single QApplication, a DesktopServices implementation that records
 * each call instead of showing anything, and Seed, which writes rows directly into an SQLite
 * DataStore. RecordingServices appends to public vectors that tests read afterwards, and takes its
 * answers from public fields set before the call: answerOk, openSucceeds, textAnswers and onModal.
 * Seed opens the database in its constructor and closes it in its destructor, so its helpers work
 * only while the object lives. Each insert helper returns the new row id, which callers pass as a
 * foreign key to later inserts.
 */
#include "UiTestSupport.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <stdexcept>

namespace vellumark::testing {

// argc and argv are statics because QApplication keeps references to them, so they must outlive
// it. The platform variable is set before construction because the platform is chosen when the
// application is constructed, and an existing value is left alone.
QApplication& App() {
    static int argc = 1;
    static char name[] = "vellumark-test";
    static char* argv[] = {name, nullptr};
    if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Built on the first call only and never deleted, so every caller gets the same object until
    // the program exits.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void RecordingServices::ShowMessage(QWidget*, const std::string& title, const std::string& text,
                                    MessageIcon icon) {
    boxes.push_back({title, text, icon, false});
}

bool RecordingServices::AskOkCancel(QWidget*, const std::string& title, const std::string& text) {
    boxes.push_back({title, text, MessageIcon::None, true});
    return answerOk;
}

// The target is recorded whether or not the open succeeds. The error text is written only on
// failure and only when the error pointer is non-null.
bool RecordingServices::Open(const std::string& target, std::string* error) {
    opened.push_back(target);
    if (!openSucceeds && error) *error = "No program is associated with " + target;
    return openSucceeds;
}

// The dialog is never executed. Its object name, which is empty if unset, is recorded, and then
// onModal runs synchronously so a test can drive the dialog.
void RecordingServices::ShowModal(QDialog& dialog) {
    modalWindows.push_back(dialog.objectName().toStdString());
    if (onModal) onModal(dialog);
}

// The initial text is recorded before it is overwritten, and answers are consumed first-in
// first-out. For example, with textAnswers {"a","b"} the calls return "a", then "b", then false
// with the text left unchanged.
bool RecordingServices::AskText(QWidget*, const std::string&, const std::string&,
                                std::string& text) {
    asked.push_back(text);
    if (textAnswers.empty()) return false;
    text = textAnswers.front();
    textAnswers.erase(textAnswers.begin());
    return true;
}

Seed::Seed(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
}

Seed::~Seed() {
    sqlite3_close(db_);
}

// sqlite3_exec allocates the error message, so it is copied before being freed, and the exception
// reads "<sql>: <message>".
void Seed::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "";
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + why);
    }
}

namespace {
// Doubles each single quote and wraps the result in quotes, so O'Brien becomes 'O''Brien'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}
}  // namespace

// The id comes from the last insert on this connection and is narrowed to int.
int Seed::Project(const std::string& name) {
    Exec("INSERT INTO t_Projects (ProjectName, HTMLOutput, TextOutput, DocumentTables) VALUES (" +
         Quote(name) + ", 1, 1, 1)");
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

int Seed::Parse(int projectId, const std::string& isoDate) {
    Exec("INSERT INTO t_Parses (fk_ProjectID, ParseDate) VALUES (" + std::to_string(projectId) +
         ", " + Quote(isoDate) + ")");
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

int Seed::Connection(const std::string& server) {
    Exec("INSERT INTO t_Connections (DatabaseServer, fk_ConnectionVersionID) VALUES (" +
         Quote(server) + ", 2)");
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

int Seed::Database(const std::string& name, int projectId, int connectionId) {
    Exec("INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID) VALUES (" +
         Quote(name) + ", " + std::to_string(projectId) + ", " + std::to_string(connectionId) +
         ")");
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

// std::stoi throws std::invalid_argument when Text returns an empty string, which happens when the
// query gives no row or a NULL.
int Seed::Count(const std::string& sql) {
    return std::stoi(Text(sql));
}

// Only the first column of the first row is read. Any step result other than a row, or a NULL
// value, yields an empty string. The statement is finalized on every path that gets past prepare.
std::string Seed::Text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    std::string out;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
}

}  // namespace vellumark::testing
