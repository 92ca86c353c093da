#pragma once

// A complete program folder for the GUI tests (the item fixture's data files
// with skills, implants and boosters) and a prompter that records messages
// and answers questions from a script; a program folder with the bundled data
// pack's data files (ZENTYR_PACK_DIR) and true-colour icons, and the example
// setups imported through the clipboard check.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/itemdb_fixture.h"
#include "core/startup/Session.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include "support/temp_dir.h"

namespace zentyr {

// The windows of the open setup documents, oldest first.
inline std::vector<TForm_Setups*> setupForms(const TForm_Main& window) {
    std::vector<TForm_Setups*> out;
    for (SetupDocument* d : window.documents().documents())
        if (TForm_Setups* w = TForm_Setups::of(d)) out.push_back(w);
    return out;
}

// The open DPS graphs and doomsday tests, in the workspace's order.
inline std::vector<QWidget*> toolWindows(const TForm_Main& window) {
    std::vector<QWidget*> out;
    for (QMdiSubWindow* sub : window.workspace()->subWindowList())
        if (qobject_cast<TForm_DPSGraph*>(sub->widget()) || qobject_cast<TForm_DDCalc*>(sub->widget()))
            out.push_back(sub->widget());
    return out;
}

// The document of a window's context.
inline SetupDocument& documentOf(const TForm_Main& window, const TCalcContext& context) {
    return *window.documents().documentOf(&context);
}

}  // namespace zentyr

namespace zentyr::test {

class ScriptedPrompter : public Prompter {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
};

class ProgramFolder {
public:
    ProgramFolder() {
        const auto data = home.path() / "Data";
        std::filesystem::create_directories(data);
        items.writeDataFiles(data);
        TNameTable groups = makeNameTable({"Gunnery"});
        writeFileAtomic(data / "Skills.dat", serializeSkillsFile(groups, items.skills));
        writeFileAtomic(data / "Implants.dat", serializeImplantsFile({}, items.skills));
        writeFileAtomic(data / "Boosters.dat", serializeBoostersFile({}, items.skills));
    }

    StartupEnvironment environment() const {
        StartupEnvironment env;
        env.executable = "/nowhere/zentyr";
        env.zentyrHome = home.path().string();
        return env;
    }

    ItemFixture items;
    TempDir home;
};

// A program folder with the bundled data pack and its true-colour icons.
class PackProgram {
public:
    PackProgram() {
        namespace fs = std::filesystem;
        fs::copy(fs::path(ZENTYR_PACK_DIR) / "Data", home.path() / "Data", fs::copy_options::recursive);
        fs::create_directories(home.path() / "Icons");
        fs::copy(fs::path(ZENTYR_PACK_DIR) / "Icons" / "TrueColor", home.path() / "Icons" / "TrueColor",
                 fs::copy_options::recursive);
    }
    bool start(TForm_Main& window) {
        StartupEnvironment env;
        env.executable = "/nowhere/zentyr";
        env.zentyrHome = home.path().string();
        return window.TForm_Main_FormShow(env).outcome == StartupOutcome::Ready;
    }
    static std::string example(const char* name) {
        return readFileText(std::filesystem::path(ZENTYR_EXAMPLES_DIR) / name);
    }
    TempDir home;
};

// Imports an example through the clipboard check (answering Yes) and returns its window.
inline TForm_Setups* importExample(TForm_Main& window, ScriptedPrompter& prompter, const char* file) {
    QGuiApplication::clipboard()->setText(toQt(PackProgram::example(file)));
    prompter.answers.push_back(true);
    const std::size_t asked = prompter.questions.size();
    window.checkClipboard();
    if (prompter.questions.size() != asked + 1) return nullptr;
    auto forms = setupForms(window);
    return forms.empty() ? nullptr : forms.back();
}

// The main window started on the pack and shown, with a scripted prompter.
class PackWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TForm_Main>(prompter);
        ASSERT_TRUE(program.start(*window));
        window->showAsStored();
        prompter.messages.clear();
    }
    void TearDown() override {
        if (window) window->close();
        window.reset();
    }
    PackProgram program;
    ScriptedPrompter prompter;
    std::unique_ptr<TForm_Main> window;
};

}  // namespace zentyr::test
