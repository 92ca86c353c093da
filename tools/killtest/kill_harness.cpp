// zentyr-killtest: the autosave under SIGKILL.
//
// The harness starts the desktop program's main window (offscreen, with the
// autosave and workspace keeper as the program has them) in a child process,
// which plays a scripted editing session: every EDIT ms one numbered change,
// in turn to a setup (renamed "Edit <n>"), a character (a skill level n),
// the options (CharEditor_DescHeight n) and the prices (a user price 1000 + n).
// The child reports each change on a pipe as it is made. The harness kills
// it with SIGKILL at a random moment, then checks that every file loads as
// the program's start-up loads it, that the workspace file loads, and that
// every change older than the delay plus ALLOW ms is on disk. The next child
// starts on what the last one left (restoring its workspace) and goes on
// counting.
//
//   zentyr-killtest --pack DIR [--kills N] [--seed S] [--delay MS] [--edit MS] [--allow MS] [--keep]
//
// DIR holds Data/ and Icons/ (a build's bin folder). Exit status 0 when every
// check passed.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/characters/Character.h"
#include "core/startup/Session.h"
#include "core/startup/Workspace.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "gui/DocumentManager.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/WorkspaceKeeper.h"

// Passed to posix_spawn so the child gets this process's environment, including the
// QT_QPA_PLATFORM set just before each spawn.
extern char** environ;

namespace zentyr {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// runChild returns 3 when this ship or character cannot be found after start-up.
constexpr const char* kShip = "Kestrin";
constexpr const char* kCharacter = "Killtest";
// Change n goes to kind n % 4: change 5 is a character change, and change 6 an options change.
constexpr int kKinds = 4;
// Used only in the harness's failure messages.
constexpr const char* kKindNames[kKinds] = {"setup", "character", "options", "prices"};

// ---------------------------------------------------------------- child

class StderrPrompter : public Prompter {
public:
    void showMessage(const std::string& text) override { std::fprintf(stderr, "MESSAGE %s\n", text.c_str()); }
    // Answers no to every question, so the child never waits on a dialog; messages go to stderr
    // because stdout is the report pipe.
    bool askYesNo(const std::string& text) override {
        std::fprintf(stderr, "QUESTION %s\n", text.c_str());
        return false;
    }
};

// Writes straight to descriptor 1 in one call, bypassing stdio buffering, so each line reaches the
// pipe as the change is made and is not left in a buffer when SIGKILL arrives.
void report(const std::string& line) {
    const std::string out = line + "\n";
    [[maybe_unused]] auto n = ::write(1, out.data(), out.size());
}

int runChild(const fs::path& home, long first, int delayMs, int editMs) {
    int argc = 1;
    char name[] = "zentyr";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Resets number formatting to "C" after QApplication is constructed, because that constructor
    // can adopt the environment's locale.
    std::setlocale(LC_NUMERIC, "C");
    StderrPrompter prompter;
    TForm_Main main(prompter);
    TWorkspaceKeeper* keeper = InstallWorkspaceKeeper(main);
    // The keeper waits the harness's --delay, the same delay the harness allows before it expects
    // a change on disk.
    keeper->setDelay(delayMs);
    StartupEnvironment env;
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.string();
    env.lockUserFolder = true;
    if (main.TForm_Main_FormShow(env).outcome != StartupOutcome::Ready) return 2;
    main.showAsStored();
    Session& session = main.session();
    const TShip* ship = nullptr;
    for (const auto& s : session.ships.ships())
        if (s.name == kShip) ship = &s;
    TCharacter* character = FindCharacter(session.skills, kCharacter);
    if (!ship || !character) return 3;
    // When the previous child's workspace restored an open setup window, that window is reused;
    // otherwise the ship's first setup is opened, or a new one is created with the name "Edit
    // <first>".
    const auto& open = main.documents().documents();
    TForm_Setups* window = open.empty() ? nullptr : TForm_Setups::of(open.front());
    if (!window) {
        auto setups = session.setups.setupsOfShip(ship);
        TSetup* setup = setups.empty() ? session.setups.createSetup("Edit " + std::to_string(first), *ship, session.keywords)
                                       : setups.front();
        window = main.openSetup(*setup);
    }
    if (!window) return 4;
    // Tells the harness that start-up is over; it then reports "editing" instead of "starting".
    report("R");
    long next = first;
    QTimer edits;
    // Each tick makes change n in memory and only then reports it, so every reported number has
    // already been applied.
    QObject::connect(&edits, &QTimer::timeout, [&] {
        const long n = next++;
        switch (n % kKinds) {
            case 0: window->document()->rename("Edit " + std::to_string(n)); break;
            case 1: SetCharacterSkillLevel(*character, 0, static_cast<std::int32_t>(n)); break;
            case 2:
                session.options.charEditorDescHeight = static_cast<std::int32_t>(n);
                // The modified flag is set by hand here, unlike the rename and skill changes,
                // which go through calls.
                session.options.modified = true;
                break;
            case 3:
                // The price is offset by 1000; readDisk subtracts it again, so price 1017 reads
                // back as change 17.
                session.prices->SetUserPrice(ship->typeId, 1000 + n);
                session.prices->modified = true;
                break;
        }
        report("E " + std::to_string(n));
    });
    edits.start(editMs);
    // Normally never returns, because the harness kills the process while the event loop runs.
    return app.exec();
}

// ---------------------------------------------------------------- harness

struct Edit {
    long n;
    // The moment the harness read the report line, which can be slightly later than when the child
    // made the change.
    Clock::time_point at;
};

struct Options {
    fs::path pack;
    int kills = 50;
    unsigned seed = 1;
    // With the defaults, a change older than 2000 + 1000 = 3000 ms at a kill must be on disk.
    int delayMs = 2000;
    int editMs = 150;
    int allowMs = 1000;
    bool keep = false;
};

// What the files hold now, per kind; -1: nothing yet. Empty: a file did not load.
std::optional<std::array<long, kKinds>> readDisk(const fs::path& home, std::string& problem) {
    Session session;
    StartupEnvironment env;
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.string();
    // The files are read the way the program's start-up reads them; any warning counts as a failed
    // load, just like an outcome other than Ready.
    env.lookOnly = true;
    const StartupResult result = session.start(env);
    if (result.outcome != StartupOutcome::Ready || !result.warnings.empty()) {
        problem = result.message;
        for (const auto& w : result.warnings) problem += " " + w;
        return std::nullopt;
    }
    const WorkspaceLoad workspace = LoadWorkspace(home / std::string(kWorkspaceFileName));
    if (!workspace.notice.empty()) {
        problem = workspace.notice;
        return std::nullopt;
    }
    // -1 means no change of that kind was found.
    std::array<long, kKinds> values{-1, -1, -1, -1};
    const TShip* ship = nullptr;
    for (const auto& s : session.ships.ships())
        if (s.name == kShip) ship = &s;
    for (TSetup* s : session.setups.setupsOfShip(ship))
        if (s->name.rfind("Edit ", 0) == 0) values[0] = std::atol(s->name.c_str() + 5);
    if (const TCharacter* c = FindCharacter(session.skills, kCharacter); c && !c->skillLevels.empty())
        values[1] = c->skillLevels[0] == 0 ? -1 : c->skillLevels[0];
    // Only a value that differs from a default-constructed TOptions counts as a change.
    if (session.options.charEditorDescHeight != TOptions().charEditorDescHeight) values[2] = session.options.charEditorDescHeight;
    if (const TPriceEntry* p = session.prices->FindPrice(ship->typeId); p && p->state == kPriceUser) values[3] = p->price - 1000;
    session.shutdown();
    return values;
}

int runHarness(const Options& o, const char* self) {
    // The folder is named after the harness's pid and is emptied first, so each run starts from
    // the copied pack alone.
    const fs::path home = fs::temp_directory_path() / ("zentyr-killtest-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "Characters");
    fs::copy(o.pack / "Data", home / "Data", fs::copy_options::recursive);
    fs::create_directories(home / "Icons");
    fs::copy(o.pack / "Icons" / "TrueColor", home / "Icons" / "TrueColor", fs::copy_options::recursive);
    writeFileAtomic(home / "Characters" / (std::string(kCharacter) + ".chr"), std::string_view(""));

    std::mt19937 rng(o.seed);
    // Each kill comes 300 to 8000 ms after the spawn; the seed repeats the sequence of delays, but
    // not the child's timing.
    std::uniform_int_distribution<int> killAfter(300, 8000);
    // Carried across kills, so change numbers keep rising from child to child.
    long next = 1;
    int failures = 0;
    long checked = 0;
    double worstLostAge = 0;   // ms: the oldest change that was not on disk at a kill
    std::vector<double> lostAges;
    for (int k = 1; k <= o.kills; ++k) {
        int out[2];
        if (::pipe(out) != 0) return 2;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the write end of the pipe, and the child does not keep the
        // read end.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string first = std::to_string(next), delay = std::to_string(o.delayMs), edit = std::to_string(o.editMs);
        std::vector<std::string> args = {self, "--child", home.string(), first, delay, edit};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        pid_t pid = 0;
        const auto started = Clock::now();
        if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0) return 2;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        const auto killAt = started + std::chrono::milliseconds(killAfter(rng));
        std::vector<Edit> edits;
        std::string pending;
        bool ready = false;
        while (true) {
            const auto now = Clock::now();
            if (now >= killAt) break;
            pollfd p{out[0], POLLIN, 0};
            // The +1 keeps rounding down from waking poll just before killAt: with 0.4 ms left the
            // wait is 0 + 1 = 1 ms.
            const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(killAt - now).count()) + 1;
            // On a timeout or interruption the loop goes back and checks killAt again.
            if (::poll(&p, 1, wait) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;  // the child ended by itself
            // Every line in this read shares one timestamp.
            const auto at = Clock::now();
            pending.append(buffer, static_cast<std::size_t>(n));
            // Splits complete lines; a partial line stays in pending until the rest arrives.
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                const std::string line = pending.substr(0, eol);
                if (line == "R") ready = true;
                else if (line.rfind("E ", 0) == 0) edits.push_back({std::atol(line.c_str() + 2), at});
            }
        }
        const auto killedAt = Clock::now();
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out[0]);
        // False when the child ended on its own, for example returning 3 when the ship was
        // missing.
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        // The next child starts after the last reported change.
        if (!edits.empty()) next = edits.back().n + 1;

        std::string problem;
        const auto disk = readDisk(home, problem);
        bool ok = killed && disk.has_value();
        if (!killed) problem = "the program ended by itself (status " + std::to_string(status) + ")";
        std::string detail;
        if (disk) {
            for (int kind = 0; kind < kKinds; ++kind) {
                const long onDisk = (*disk)[static_cast<std::size_t>(kind)];
                for (const Edit& e : edits) {
                    if (e.n % kKinds != kind) continue;
                    const double age = std::chrono::duration<double, std::milli>(killedAt - e.at).count();
                    ++checked;
                    // A later change of the same kind on disk covers this one: with options at 14
                    // on disk, changes 2, 6, 10 and 14 pass, while 18 counts as lost.
                    if (e.n <= onDisk) continue;
                    // Not on disk: only allowed within the delay plus the allowance.
                    lostAges.push_back(age);
                    worstLostAge = std::max(worstLostAge, age);
                    // With delay 2000 and allow 1000, a change lost 2500 ms before the kill is
                    // only recorded; one lost 3200 ms before fails the kill.
                    if (age > o.delayMs + o.allowMs) {
                        ok = false;
                        detail += " " + std::string(kKindNames[kind]) + " change " + std::to_string(e.n) + " made " +
                                  std::to_string(static_cast<long>(age)) + " ms before the kill is missing (disk " +
                                  std::to_string(onDisk) + ");";
                    }
                }
                // A value on disk above the last reported change matches no report from this
                // child.
                if (!edits.empty() && onDisk > edits.back().n) {
                    ok = false;
                    detail += " " + std::string(kKindNames[kind]) + " holds " + std::to_string(onDisk) + ", never made;";
                }
            }
        }
        const double life = std::chrono::duration<double, std::milli>(killedAt - started).count();
        std::printf("kill %3d after %5.0f ms (%s, %3zu changes): %s%s%s\n", k, life, ready ? "editing" : "starting",
                    edits.size(), ok ? "ok" : "FAILED", problem.empty() ? "" : (" " + problem).c_str(), detail.c_str());
        std::fflush(stdout);
        if (!ok) ++failures;
    }
    std::sort(lostAges.begin(), lostAges.end());
    std::printf("\n%d kills, %d failed; %ld change checks; %zu changes lost at a kill, the oldest of them made %.0f ms "
                "before it (limit %d ms = delay %d + allowance %d)\n",
                o.kills, failures, checked, lostAges.size(), worstLostAge, o.delayMs + o.allowMs, o.delayMs, o.allowMs);
    if (!o.keep) fs::remove_all(home);
    else std::printf("files kept in %s\n", home.c_str());
    // Exit 1 if any kill failed, for example a file that did not load or a change missing past the
    // limit.
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zentyr

int main(int argc, char** argv) {
    using namespace zentyr;
    // The argument positions match the list runHarness builds: home, first change, delay, edit
    // interval.
    if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], std::atol(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A missing value becomes "", which atoi and atol read as 0.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--pack") o.pack = value, ++i;
        else if (a == "--kills") o.kills = std::atoi(value), ++i;
        else if (a == "--seed") o.seed = static_cast<unsigned>(std::atol(value)), ++i;
        else if (a == "--delay") o.delayMs = std::atoi(value), ++i;
        else if (a == "--edit") o.editMs = std::atoi(value), ++i;
        else if (a == "--allow") o.allowMs = std::atoi(value), ++i;
        else if (a == "--keep") o.keep = true;
        else {
            std::fprintf(stderr, "usage: zentyr-killtest --pack DIR [--kills N] [--seed S] [--delay MS] [--edit MS] [--allow MS] [--keep]\n");
            return 2;
        }
    }
    // By default the pack is the executable's own folder.
    if (o.pack.empty()) o.pack = std::filesystem::path(argv[0]).parent_path();
    // The child is this same program, started again through /proc/self/exe with --child.
    return runHarness(o, "/proc/self/exe");
}
