/*
 * Runs the program's start-up sequence once, and later saves and releases what it loaded. start
 * refuses a second run and turns any exception from runSteps into a Failed result. runSteps
 * resolves the folders, answers --help and --version, runs the ZIP and user-folder checks and
 * locks the user folder. It then loads options, icons, name tables, skills, characters, items,
 * prices and setups, calling the caller's hooks between the steps. The loaded flags record which
 * parts finished loading, and every save path checks them along with ready_, shutDown_ and
 * readOnly_. saveChanges works in three phases: it takes a snapshot and clears the modified flags,
 * writes the snapshot, then sets the flags back for whatever failed. shutdown saves through the
 * per-part steps and then releases everything in a fixed order.
 */
#include "core/startup/Session.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/characters/Character.h"
#include "core/setups/SetupFiles.h"
#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// Copies the nine stored colour channels out of the options, and storeColours puts them back, so
// GenerateHighColorIcons can work on a plain value.
StoredIconColours storedColoursOf(const TOptions& o) {
    return {o.windowR, o.windowG, o.windowB, o.buttonR, o.buttonG, o.buttonB, o.captionR, o.captionG, o.captionB};
}

void storeColours(TOptions& o, const StoredIconColours& s) {
    o.windowR = s.windowR;
    o.windowG = s.windowG;
    o.windowB = s.windowB;
    o.buttonR = s.buttonR;
    o.buttonG = s.buttonG;
    o.buttonB = s.buttonB;
    o.captionR = s.captionR;
    o.captionG = s.captionG;
    o.captionB = s.captionB;
}

// Takes the low byte first: 0x00336699 becomes {0x99, 0x66, 0x33}.
IconRgb rgbOf(SystemColour colour) {
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

template <typename Hook>
void runHook(const Hook& hook, Session& session) {
    // An unset hook is skipped, so callers need to set only the hooks they use.
    if (hook) hook(session);
}

}  // namespace

// Unless forced, only a depth of exactly 16 selects the generated icons; 15, 24 or 32 keep the
// true-colour set.
bool UseHighColorIcons(int screenDepth, bool forceHighColorIcons) { return screenDepth == 16 || forceHighColorIcons; }

SystemColour ChooseFrameColour(const SystemColours& colours) {
    // When the highlight cannot be told from the window, the button face is tried, then the window
    // frame. With highlight and window both white and a grey button face, the result is grey.
    if (colours.highlight == colours.window) {
        return colours.buttonFace != colours.window ? colours.buttonFace : colours.windowFrame;
    }
    return colours.highlight;
}

IconColours IconColoursOf(const SystemColours& colours) {
    return {rgbOf(colours.window), rgbOf(colours.buttonFace), rgbOf(colours.activeCaption)};
}

std::string UserFolderInUseText(const fs::path& userFolder) {
    return "The user folder " + displayPath(userFolder) +
           " is in use by another running copy of Zentyr. Open it read-only (nothing is saved)? No quits.";
}

std::string VersionText(const std::string& programName) { return programName + " 0.1.0\n"; }

Session::Session(StartupHooks hooks) : hooks_(std::move(hooks)) {}

StartupResult Session::start(const StartupEnvironment& environment) {
    StartupResult result;
    // started_ is set before the steps run, so even a failed start cannot be repeated on the same
    // Session.
    if (started_) {
        result.message = "The start-up sequence has already run.";
        return result;
    }
    started_ = true;
    try {
        runSteps(environment, result);
    } catch (const std::exception& e) {
        // Whatever loaded before the exception stays loaded, with its flag set, and shutdown still
        // saves those parts.
        ready_ = false;
        result.outcome = StartupOutcome::Failed;
        result.message = e.what();
    }
    return result;
}

void Session::runSteps(const StartupEnvironment& environment, StartupResult& result) {
    // Program folder and the ZIP check.
    paths.programDirectory = ResolveProgramDirectory(environment.zentyrHome, environment.executable);
    const auto home = ResolveHomeDirectory(environment.zentyrHome);
    // zentyrHomeSet is true only for a non-empty ZENTYR_HOME, since ResolveHomeDirectory returns
    // nullopt for an empty one.
    const UserDirectoryInputs userInputs{home.has_value(), environment.xdgDataHome, environment.home};
    // The player's files stay in the home even when its data come from the
    // program's own pack.
    paths.userDirectory = home ? *home : ResolveUserDirectory(paths.programDirectory, userInputs);
    auto zip = ZipArchiveMessage(paths.programDirectory);
    // The user root is checked too, because it may lie elsewhere than the program folder, for
    // example a ZENTYR_HOME whose data come from the executable's folder.
    if (!zip) zip = ZipArchiveMessage(paths.userRoot());
    if (zip) {
        result.outcome = StartupOutcome::ZipArchive;
        result.message = *zip;
        return;
    }

    // Command line; the proxy credential and old hints come only from it.
    commandLine = ParseCommandLine(environment.arguments);
    // Help and version are answered before the user-folder check, so they work even without HOME.
    if (commandLine.help) {
        result.outcome = StartupOutcome::Help;
        result.message = CommandLineHelp("zentyr");
        return;
    }
    if (commandLine.version) {
        result.outcome = StartupOutcome::Version;
        result.message = VersionText("zentyr");
        return;
    }
    // A look-only run may go on without a user folder, because it writes nothing.
    if (auto problem = NoUserDirectoryMessage(paths.programDirectory, userInputs); problem && !environment.lookOnly) {
        result.outcome = StartupOutcome::NoUserFolder;
        result.message = *problem;
        return;
    }
    // These are applied only after the checks above, none of which depend on them.
    paths.dataDirectoryOverride = commandLine.dataDirectoryOverride;
    paths.setupsSubdirectory = commandLine.setupsSubdirectory;
    options.proxyAuth = commandLine.proxyAuth;
    options.oldHints = commandLine.oldHints;

    if (environment.lockUserFolder && !environment.lookOnly) {
        // The folder is made now, for its lock file; a folder that cannot be
        // made leaves the start unlocked and the first save tells why.
        std::error_code ec;
        fs::create_directories(paths.userRoot(), ec);
        userFolderLock_ = std::make_unique<FolderLock>(paths.userRoot(), kUserFolderLockName);
        // Only InUse asks the user. Any other state that did not take the lock goes on writable,
        // but ownsFolder below then leaves the stale temporary files alone.
        if (userFolderLock_->state() == FolderLock::State::InUse) {
            userFolderLock_.reset();
            const std::string message = UserFolderInUseText(paths.userRoot());
            // Without a hook, or when the hook answers no, the start ends here; a yes makes the
            // whole session read-only.
            if (!hooks_.userFolderInUse || !hooks_.userFolderInUse(*this, message)) {
                result.outcome = StartupOutcome::FolderInUse;
                result.message = message;
                return;
            }
            readOnly_ = true;
        }
    }
    // A check only looks: like a read-only start it writes nothing.
    if (environment.lookOnly) readOnly_ = true;
    // Whether this start may change files: set aside damaged ones, remove
    // left-overs of a kill.
    const bool mayWrite = !readOnly_;
    // Saves cut short by a kill leave their temporary files. Only the owner of
    // the folder removes them: another running copy may be writing them.
    const bool ownsFolder = !environment.lockUserFolder || (userFolderLock_ && userFolderLock_->locked());
    if (mayWrite && ownsFolder) {
        for (const fs::path& folder : {paths.configFile().parent_path(), paths.favoritesFile().parent_path(),
                                       paths.setupsDirectory(), paths.charactersDirectory()}) {
            // config.ini and Favorites.dat both sit in the user root, so that folder is scanned
            // twice.
            removeStaleTemporaryFiles(folder);
        }
    }
    // A notice from LoadOptions becomes a warning, and the start goes on.
    if (auto notice = LoadOptions(options, paths.configFile(), environment.proxy, environment.scrollBarWidth, mayWrite)) {
        result.warnings.push_back(*notice);
    }
    // Each loaded flag is set only after its load returns, so a throw leaves that part unmarked,
    // and no save writes it.
    loaded.options = true;

    // The icon names are read before the skills and items, because their count goes into both load
    // contexts.
    iconNames = loadIconNames(paths.dataFile("Icons.dat"));
    // Without a loadIcons hook, no icon set is chosen and iconsDirectory keeps its previous value.
    if (hooks_.loadIcons) chooseAndLoadIcons(environment, result);

    attributeNames = TNameTable::load(paths.dataFile("AttributeNames.dat").string());
    itemGroups = TNameTable::load(paths.dataFile("ItemGroups.dat").string());

    TSkillLoadContext skillContext;
    skillContext.attributeNames = &attributeNames;
    skillContext.itemGroups = &itemGroups;
    skillContext.iconCount = iconNames.size();
    // The context holds pointers to the Session's own name tables, which live as long as the
    // Session does.
    skills = LoadSkillDatabase(paths.dataDirectory(), &skillContext);
    loaded.skills = true;
    for (std::string& notice : LoadCharacters(skills, paths.charactersDirectory(), mayWrite))
        result.warnings.push_back(std::move(notice));
    loaded.characters = true;

    ItemLoadContext itemContext;
    itemContext.skills = skills.skills;
    itemContext.attributeNames = &attributeNames;
    itemContext.itemGroups = &itemGroups;
    itemContext.iconCount = iconNames.size();
    charges = TChargeDatabase::load(paths.dataFile("Charges.dat"), itemContext);
    // The item databases come after the skills, because itemContext takes skills.skills.
    modules = TModuleDatabase::load(paths.dataFile("Modules.dat"), paths.dataFile("Drones.dat"), itemContext);
    ships = TShipDatabase::load(paths.dataFile("Ships.dat"), itemContext);
    {
        // Read with the other data files, so that a damaged one stops the
        // start with the same message instead of failing when the panel shows.
        const fs::path categoriesFile = paths.programDataFile("Categories.dat");
        std::error_code ec;
        // A missing file leaves categories as they were. An error from exists still triggers the
        // load, so the load reports that error.
        if (fs::exists(categoriesFile, ec) || ec) categories = TCategoryList::load(categoriesFile);
    }
    loaded.items = true;
    // Prices need the module and ship databases, so they are built only after those.
    prices = CreatePriceDatabase(options, modules, ships, priceEvents);

    keywords = ResolveAttributeKeywords(attributeNames, itemGroups);

    try {
        // Only FileError is caught here; any other exception ends the start as Failed.
        LoadFavoritesAndPrices(*prices, modules, ships, paths.favoritesFile());
    } catch (const FileError& e) {
        // Nothing of a damaged file was taken: it is set aside and the start
        // goes on without favourites and stored prices.
        std::string notice = std::string(e.what()) + ". The favourites and stored prices could not be read; ";
        if (mayWrite) {
            try {
                const fs::path aside = setAsideDamagedFile(paths.favoritesFile());
                // Clearing fileLoadFailed once the file is set aside lets later saves write the
                // favourites again. While it stays set, hasUnsavedChanges and takeSnapshot ignore
                // the prices.
                prices->fileLoadFailed = false;
                notice += "the file was renamed to " + displayPath(aside) + ".";
            } catch (const FileError& asideError) {
                notice += std::string("the file is left as it is and not written (") + asideError.what() + ").";
            }
        } else {
            notice += "the file was left as it is.";
        }
        result.warnings.push_back(std::move(notice));
    }
    loaded.prices = true;
    runHook(hooks_.loadFavoritesAndPrices, *this);
    runHook(hooks_.createFittingPanel, *this);
    {
        const SetupsContext setupsContext{ships, modules, charges, skills, keywords};
        // Each error covers the setups of one ship; the other setups are kept and the start goes
        // on.
        for (const auto& e : LoadSetups(setups, setupsContext, paths.setupsDirectory(), mayWrite)) {
            result.warnings.push_back(std::string(e.what()) + " (the setups of this ship are left as they are)");
        }
        loaded.setups = true;
    }
    runHook(hooks_.loadSetups, *this);
    recentItems.fill(0);
    runHook(hooks_.restoreWindows, *this);
    frameColour = ChooseFrameColour(environment.colours);

    // ready_ is set only after every step has run, so hasUnsavedChanges and saveChanges do nothing
    // after a start that ended early.
    ready_ = true;
    result.outcome = StartupOutcome::Ready;
}

void Session::chooseAndLoadIcons(const StartupEnvironment& environment, StartupResult& result) {
    // Only the high-colour set is generated and retried; the true-colour icons are read from the
    // program folder as they are.
    highColorIcons = UseHighColorIcons(environment.screenDepth, options.forceHighColorIcons);
    const IconColours current = IconColoursOf(environment.colours);
    // GenerateHighColorIcons gets both the stored and the current colours. When it returns true,
    // the stored colours it updated are copied into the options and marked for saving.
    auto regenerate = [&](bool force) {
        StoredIconColours stored = storedColoursOf(options);
        if (GenerateHighColorIcons(paths.programDirectory, paths.dataFile("Icons.dat"), force, current, stored,
                                   paths.userRoot())) {
            storeColours(options, stored);
            options.modified = true;
        }
    };
    if (!highColorIcons) {
        iconsDirectory = paths.trueColorIconsDirectory();
    } else {
        iconsDirectory = paths.highColorIconsDirectory();
        std::error_code ec;
        fs::create_directories(iconsDirectory / "Other", ec);
        // Throws out of the start sequence when the icon folder cannot be made.
        if (ec) throw FileError(iconsDirectory.string(), "cannot create the folder: " + ec.message());
        // The first try is unforced; force is used only after a failed load.
        regenerate(false);
    }
    bool ok = hooks_.loadIcons(*this, iconsDirectory);
    if (!ok && highColorIcons) {
        // The hook clears the icons before the forced regeneration and the second load.
        runHook(hooks_.clearIcons, *this);
        regenerate(true);
        ok = hooks_.loadIcons(*this, iconsDirectory);
    }
    // A failed icon load is only a warning.
    if (!ok) result.warnings.push_back("Some icons could not be loaded from " + iconsDirectory.string() + ".");
}

namespace {

// Runs one save step and keeps the message of any std::exception, so one failing part does not
// stop the others.
template <typename Step>
void attemptStep(std::vector<std::string>& failures, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        failures.emplace_back(e.what());
    }
}

}  // namespace

bool Session::hasUnsavedChanges() const {
    // A read-only session never reports changes, even when its data were edited.
    if (!ready_ || shutDown_ || readOnly_) return false;
    if (loaded.options && options.modified) return true;
    // Prices count only while fileLoadFailed is false.
    if (loaded.prices && prices && prices->modified && !prices->fileLoadFailed) return true;
    if (loaded.setups && setups.hasUnsavedChanges()) return true;
    if (loaded.characters) {
        for (const auto& character : skills.characters)
            if (character->modified) return true;
    }
    return false;
}

std::optional<std::filesystem::path> Session::userFolderToMake() const {
    // An installed program's user folder is made with its first config.ini
    // (a first run always writes one); a look-only run writes nothing.
    if (paths.userRoot() == paths.programDirectory) return std::nullopt;
    return paths.userRoot();
}

void Session::saveOptionsStep(SaveReport& report) {
    if (readOnly_) return;
    if (!loaded.options || !options.modified) return;
    // The user folder is made only when it differs from the program folder.
    if (userFolderToMake()) {
        std::error_code ec;
        fs::create_directories(paths.userRoot(), ec);
        if (ec) {
            report.failures.push_back(FileError(paths.userRoot().string(), "cannot create the folder: " + ec.message()).what());
            return;
        }
    }
    attemptStep(report.failures, [&] {
        // A false from SaveOptions keeps the modified flag set, so a later save tries again.
        if (SaveOptions(options, paths.configFile())) options.modified = false;
    });
}

void Session::savePricesStep(SaveReport& report) {
    if (readOnly_) return;
    attemptStep(report.failures, [&] {
        if (prices && loaded.prices && prices->modified) {
            SaveFavoritesAndPrices(*prices, modules, ships, paths.favoritesFile());
            // While fileLoadFailed stays set, modified stays set too.
            if (!prices->fileLoadFailed) prices->modified = false;
        }
        runHook(hooks_.saveFavoritesAndPrices, *this);
    });
}

void Session::saveSetupsStep(SaveReport& report) {
    if (readOnly_) return;
    // The setups hook runs even when the setups never loaded.
    attemptStep(report.failures, [&] { runHook(hooks_.saveSetups, *this); });
    if (!loaded.setups) return;
    attemptStep(report.failures, [&] {
        const SetupsContext setupsContext{ships, modules, charges, skills, keywords};
        for (const auto& e : SaveSetups(setups, setupsContext, paths.setupsDirectory(), &report.notices)) {
            report.failures.emplace_back(e.what());
        }
    });
}

void Session::saveCharactersStep(SaveReport& report) {
    if (readOnly_) return;
    if (loaded.characters) attemptStep(report.failures, [&] { SaveCharacters(skills); });
}

Session::SaveReport Session::saveChanges() {
    SaveReport report;
    if (!ready_ || shutDown_) return report;
    // The snapshot clears the modified flags as it takes each part, and finishSave only sets flags
    // back for writes that failed. So an edit made between the phases stays marked as modified.
    const SaveSnapshot snapshot = takeSnapshot(report);
    SaveWritten written;
    writeSnapshot(snapshot, written);
    finishSave(snapshot, written);
    // Errors from taking the snapshot are already in the report; only the write errors are added
    // here.
    for (std::string& f : written.failures) report.failures.push_back(std::move(f));
    return report;
}

Session::SaveSnapshot Session::takeSnapshot(SaveReport& report) {
    SaveSnapshot snapshot;
    if (!ready_ || shutDown_ || readOnly_) return snapshot;
    if (loaded.options && options.modified) {
        snapshot.userRoot = userFolderToMake();
        snapshot.options = SaveSnapshot::File{paths.configFile(), formatOptionsFile(options), optionsFileAccess(options)};
        options.modified = false;
    }
    attemptStep(report.failures, [&] {
        if (prices && loaded.prices && prices->modified && !prices->fileLoadFailed) {
            // When SerializeFavorites returns nothing, the favourites file is removed instead of
            // written.
            if (auto bytes = SerializeFavorites(*prices, modules, ships))
                snapshot.favorites = SaveSnapshot::File{paths.favoritesFile(), std::string(bytes->begin(), bytes->end())};
            else
                snapshot.removeFavorites = paths.favoritesFile();
            prices->modified = false;
        }
        runHook(hooks_.saveFavoritesAndPrices, *this);
    });
    attemptStep(report.failures, [&] { runHook(hooks_.saveSetups, *this); });
    if (loaded.setups) {
        attemptStep(report.failures, [&] {
            const SetupsContext setupsContext{ships, modules, charges, skills, keywords};
            snapshot.setups = TakeSetupsSnapshot(setups, setupsContext, paths.setupsDirectory(), &report.notices);
        });
    }
    // Characters are skipped when no characters folder is known.
    if (loaded.characters && !skills.charactersDir.empty()) {
        attemptStep(report.failures, [&] {
            std::vector<TCharacter*> taken;
            for (const auto& character : skills.characters) {
                if (!character->modified) continue;
                snapshot.characters.push_back({characterFilePath(skills.charactersDir, character->name),
                                               characterText(skills, *character), characterFileAccess(*character)});
                taken.push_back(character.get());
            }
            for (TCharacter* character : taken) character->modified = false;
            // characterOf lines up index by index with characters, so that finishSave can find
            // each character again by its address.
            snapshot.characterOf.assign(taken.begin(), taken.end());
        });
    }
    return snapshot;
}

// Uses only snapshot and written, never a Session member. A FileError or filesystem_error becomes
// an entry in written.failures instead of leaving the function.
void Session::writeSnapshot(const SaveSnapshot& snapshot, SaveWritten& written) {
    auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const FileError& e) {
            written.failures.emplace_back(e.what());
        } catch (const fs::filesystem_error& e) {
            written.failures.push_back(FileError(displayPath(e.path1()), e.what()).what());
        }
    };
    if (snapshot.options) {
        std::error_code ec;
        // The folder is made only when the snapshot carries a user root; if that fails, only
        // config.ini is skipped.
        if (snapshot.userRoot) fs::create_directories(*snapshot.userRoot, ec);
        if (ec) {
            written.failures.push_back(
                FileError(snapshot.userRoot->string(), "cannot create the folder: " + ec.message()).what());
        } else {
            attempt([&] {
                writeFileAtomic(snapshot.options->path, snapshot.options->text, snapshot.options->access);
                written.options = true;
            });
        }
    }
    attempt([&] {
        if (snapshot.favorites) writeFileAtomic(snapshot.favorites->path, snapshot.favorites->text);
        else if (snapshot.removeFavorites) removeFileIfExists(*snapshot.removeFavorites);
        // written.favorites is also set when there was nothing to write; finishSave reads it only
        // when the snapshot held favourites.
        written.favorites = true;
    });
    for (const FileError& e : WriteSetupsSnapshot(snapshot.setups, written.setups)) written.failures.emplace_back(e.what());
    written.characters.assign(snapshot.characters.size(), false);
    AtomicFileBatch batch;
    // All character files go through one batch, and replaced lists the paths actually written. For
    // two characters where the second write fails, the flags become {true, false}.
    for (const SaveSnapshot::File& file : snapshot.characters) batch.add(file.path, file.text, file.access);
    std::vector<FileError> failures;
    const std::vector<fs::path> replaced = batch.commit(failures);
    for (std::size_t i = 0; i < snapshot.characters.size(); ++i)
        written.characters[i] =
            std::find(replaced.begin(), replaced.end(), snapshot.characters[i].path) != replaced.end();
    for (const FileError& e : failures) written.failures.emplace_back(e.what());
}

void Session::finishSave(const SaveSnapshot& snapshot, const SaveWritten& written) {
    if (!ready_ || shutDown_) return;
    // Parts that were in the snapshot but not written are marked modified again for the next save.
    if (snapshot.options && !written.options) options.modified = true;
    if ((snapshot.favorites || snapshot.removeFavorites) && !written.favorites && prices) prices->modified = true;
    if (loaded.setups) FinishSetupsSave(setups, snapshot.setups, written.setups, !written.failures.empty());
    for (std::size_t i = 0; i < snapshot.characters.size(); ++i) {
        // The character is looked up by address, so one deleted since the snapshot is never
        // dereferenced.
        auto it = std::find_if(skills.characters.begin(), skills.characters.end(),
                               [&](const auto& c) { return c.get() == snapshot.characterOf[i]; });
        TCharacter* character = it == skills.characters.end() ? nullptr : it->get();
        const fs::path& file = snapshot.characters[i].path;
        const bool written_i = i < written.characters.size() && written.characters[i];
        if (!written_i) {
            if (character) character->modified = true;
            continue;
        }
        // Deleted or renamed while its file was written: the write may have
        // put the old file back after the delete or the rename removed it.
        if (character && characterFilePath(skills.charactersDir, character->name) == file) continue;
        // Suppose a character was renamed from A to B during the write, so A's file was written.
        // If no current character maps to that path, the file is removed again.
        const bool owned = std::any_of(skills.characters.begin(), skills.characters.end(), [&](const auto& c) {
            return characterFilePath(skills.charactersDir, c->name) == file;
        });
        if (!owned) {
            std::error_code ec;
            fs::remove(file, ec);
        }
    }
}

std::vector<std::string> Session::shutdown() {
    std::vector<std::string> failures;
    // A second call does nothing and returns no failures.
    if (shutDown_) return failures;
    shutDown_ = true;
    auto attempt = [&](auto&& step) { attemptStep(failures, step); };
    attempt([&] {
        // The price worker is stopped before anything is saved or released.
        if (prices) StopPriceWorker(*prices);
        runHook(hooks_.stopPriceWorker, *this);
    });
    attempt([&] { runHook(hooks_.closeSetupWindows, *this); });
    attempt([&] { runHook(hooks_.storeWindowPlacement, *this); });
    SaveReport report;
    // These steps do not check ready_, so shutdown also saves the parts that a failed start
    // managed to load.
    saveOptionsStep(report);
    savePricesStep(report);
    saveSetupsStep(report);
    setups.releaseAll();

    // Release in order: modules and drones, charges, attribute names, item
    // groups, ships, skills (writing the modified characters), prices.
    modules = TModuleDatabase();
    charges = TChargeDatabase();
    attributeNames.clear();
    itemGroups.clear();
    ships = TShipDatabase();
    categories = TCategoryList();
    // Characters are written after the item databases are gone, but before skills is reset, since
    // SaveCharacters works on skills.
    saveCharactersStep(report);
    skills = TSkillDatabase();
    for (auto& f : report.failures) failures.push_back(std::move(f));
    // Save notices are returned together with the failures.
    for (auto& n : report.notices) failures.push_back(std::move(n));
    attempt([&] { runHook(hooks_.releasePrices, *this); });
    FreePriceDatabase(prices);
    ready_ = false;
    // The lock is held until everything is saved, so no other copy can open the folder writable
    // before then.
    userFolderLock_.reset();
    return failures;
}

}  // namespace zentyr
