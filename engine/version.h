// SPDX-License-Identifier: MIT
#pragma once
// The game's version, one for every program and the page: the project's release number,
// and the same with the commit it was built from when the tree was a git checkout.

namespace engine {

// The release, as in the project's build ("1.0.0").
const char* version();
// The release and the commit ("1.0.0+gabc1234", "1.0.0+gabc1234-dirty" with local
// changes); the release alone for a tagged or exported tree. What --version shows and
// what reports and saved headers carry.
const char* buildVersion();

}  // namespace engine
