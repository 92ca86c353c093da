#pragma once

// What a window works with, handed to it when it is made: the session, the
// owner of the open setups, the image lists, the prompter and the panel's
// attribute keywords. A window built on these does not reach into the main
// window for them.

namespace zentyr {

class DocumentManager;
class ImageLists;
class Prompter;
class Session;
struct TPanelKeywords;

struct WindowServices {
    Session& session;
    DocumentManager& documents;
    const ImageLists& images;
    Prompter& prompter;
    const TPanelKeywords& panelKeywords;
};

}  // namespace zentyr
