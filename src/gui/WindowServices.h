#pragma once

// What a window works with, handed to it when it is made: the session, the
// owner of the open setups, the image lists, the prompter, the panel's
// attribute keywords, what it may ask of the frame, the list every character
// box shows, the undo group and the clipboard's memory. A window built on
// these does not reach into the main window for them.

class QUndoGroup;

namespace zentyr {

class CharacterListModel;
class DocumentManager;
class ImageLists;
class Prompter;
class Session;
struct TClipboardMemory;
class WindowRequests;
struct TPanelKeywords;

struct WindowServices {
    Session& session;
    DocumentManager& documents;
    const ImageLists& images;
    Prompter& prompter;
    const TPanelKeywords& panelKeywords;
    WindowRequests& requests;
    CharacterListModel& characters;
    // Edit > Undo / Redo: the stacks of the windows that edit (null: none).
    QUndoGroup* undoGroup;
    TClipboardMemory& clipboardMemory;
};

}  // namespace zentyr
