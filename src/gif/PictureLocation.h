// Which file the loader opens for a picture name. The working directory
// comes first: a file of that name there is read whatever it holds. Only
// when nothing of that name is there is the program's own copy read (the
// installed one, or the source tree's from a build tree: ProgramFolders.h);
// when that is missing too, the name is opened in the working directory
// as it always was, where the loader creates it empty and refuses it.
#pragma once

#include <string>

namespace foodweb {

// The title picture's name, which the title screens load and no output of
// the program may replace.
inline constexpr const char* kTitlePicture = "back.gif";

struct LocatedPicture {
    std::string path;
    // The program's own copy: when it has gone by the time it is opened,
    // it is refused as missing and never created empty, as only the name
    // in the working directory (or the name as given) is.
    bool programsOwnCopy = false;
};

// `name` itself, or the program's own copy of it. A name with a folder in
// it is always taken as it is.
LocatedPicture locatePicture(const std::string& name);

}  // namespace foodweb
