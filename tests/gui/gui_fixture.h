#pragma once

// A complete program folder for the GUI tests (the item fixture's data files
// with skills, implants and boosters) and a prompter that records messages
// and answers questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/itemdb_fixture.h"
#include "core/startup/Session.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "support/temp_dir.h"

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

}  // namespace zentyr::test
