// Which file the loader opens for a picture name. The working directory
// comes first: a file of that name there is read whatever it holds. Only
// when nothing of that name is there is the program's own copy read (the
// installed one, or the source tree's from a build tree: ProgramFolders.h);
// when that is missing too, the name is opened in the working directory
// as it always was, where the loader creates it empty and refuses it.
#pragma once

#include <string>

namespace foodweb {

// `name` itself, or the path of the program's own copy of it. A name with
// a folder in it is always taken as it is.
std::string locatePicture(const std::string& name);

}  // namespace foodweb
