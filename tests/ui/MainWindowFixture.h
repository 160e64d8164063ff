/*
 * Each UI test gets a program context, recording services and a newly created data store from
 * SetUp, with a Seed opened on that store for writing rows. FormMain is built on first use by
 * Main(), which also runs Form_Load exactly once. Every lookup helper goes through Main(), so the
 * first lookup builds the window. Rows seeded before that first call are already in the store when
 * Form_Load runs.
 */
#pragma once
// A main window on a temporary program folder with a fresh DataStore.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "UiTestSupport.h"
#include "datastore/DataStoreSession.h"
#include "support/TestHome.h"
#include "ui/FormMain.h"

namespace vellumark::testing {

class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        std::string error;
        // A failed creation ends SetUp here with the store's error text, so seed stays null and
        // the test body does not run.
        ASSERT_TRUE(CreateDataStore(t.ctx.DataStorePath(), &error)) << error;
        // Opened only after the store exists, on the same path the window will use.
        seed = std::make_unique<Seed>(t.ctx.DataStorePath());
    }

    // The window, loaded the first time it is asked for.
    FormMain& Main() {
        // The null check keeps a single window per test, so Form_Load runs once however many
        // helpers are called.
        if (!main) {
            main = std::make_unique<FormMain>(t.ctx, services, t.ctx.ProgramFolder);
            main->Form_Load();
        }
        return *main;
    }
    template <typename T>
    T* Find(const char* name) {
        T* found = Main().findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT: a missing child fails the test but the helper still returns,
        // handing nullptr to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QAction* Action(const char* name) { return Find<QAction>(name); }
    QListWidget* List(const char* name) { return Find<QListWidget>(name); }
    QLineEdit* Box(const char* name) { return Find<QLineEdit>(name); }

    std::vector<std::string> Texts(QListWidget* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    // Selects the project list entry with this text, as a click does.
    void SelectProject(const std::string& name) {
        QList<QListWidgetItem*> found =
            List("ListProjects")->findItems(QString::fromStdString(name), Qt::MatchExactly);
        // A fatal assertion here returns from this helper only; the calling test goes on unless it
        // checks HasFatalFailure.
        ASSERT_FALSE(found.isEmpty()) << name;
        List("ListProjects")->setCurrentItem(found.front());
    }

    TestContext t;
    RecordingServices services;
    std::unique_ptr<Seed> seed;
    // Declared last so it is destroyed first, while the context and services it was built with
    // still exist.
    std::unique_ptr<FormMain> main;
};

}  // namespace vellumark::testing
