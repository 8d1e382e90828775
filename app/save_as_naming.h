#pragma once

#include <string>

// The naming rules of the editor's "Save As": what the dialog proposes and what its
// answer becomes. Format codes: 1 WAVE, 2 AU, 3 AIFF. Filter indexes (1-based) follow the
// dialog's filter list: 1 AIFF, 2 AU, 3 WAVE.

struct SaveAsProposal {
    std::string name;      // the proposed file name or path
    int filterIndex;       // 1, 2 or 3
    std::string extension; // ".aiff", ".au" or ".wav"
    int encoding;          // 2, 3 or 16-20; anything else becomes 17
};

// savePath: the folder of the last Save As (with its trailing slash) or empty.
SaveAsProposal ProposeSaveAsName(const std::string& savePath, const std::string& path, int format,
                                 int encoding);

struct SaveAsChoice {
    std::string path;     // the chosen path, with the type's extension added unless it has
                          // one (.aiff or .aif, .au or .snd, .wav, in any case)
    int format;           // 3 AIFF, 2 AU, 1 WAVE
    std::string savePath; // the chosen path up to and including its last slash
};

SaveAsChoice FinishSaveAsName(const std::string& chosenPath, int filterIndex);

// The typed name once the user picks another file type (filter index as above). Only an
// extension a sound reader knows is replaced by the type's; any other dot is part of the name
// ("organ.take.2"), which keeps it and gets the type's extension after it. A name without a
// dot is left as typed (the extension is added when it is chosen).
std::string RenameForSaveType(const std::string& typedName, int filterIndex);

// The file name a remote sound's URL gives: its last segment with the percent escapes decoded.
// A slash or NUL that an escape made is no folder or end of the name here: it becomes '_'.
std::string RemoteFileName(const std::string& url);
