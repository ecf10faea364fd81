#pragma once
// Message boxes shown outside the windows (no owner window): the text goes to
// stderr until the GUI installs a function that also shows a dialog.

#include <functional>
#include <string>

using VZMessageBoxFunction = std::function<void(const std::string& text, const std::string& caption)>;

// Shows the text (UTF-8) with the caption; an OK box, no result.
void showMessageBox(const std::string& text, const std::string& caption = std::string());

// Replaces the function and returns the previous one; an empty function
// restores the stderr default. GUI thread.
VZMessageBoxFunction setMessageBoxFunction(VZMessageBoxFunction function);
