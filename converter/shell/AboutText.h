// The About box's texts, shared by the Windows dialog and the terminal program.
#pragma once

// The label beside the icon, one text per line.
constexpr const char* kAboutLabelLines[3] = {
    "Zorvane",
    "Iraq Theatre Converter",
    "Version 2.00.01",
};

// What the About box logs into its own list when it opens.
constexpr const char* kAboutListLines[3] = {
    "     Please read the README.htm for information",
    "     on the requirements and details of ZRVv2.0_Iraq",
    "     You must have JF15 INSTALLED for this to work",
};
