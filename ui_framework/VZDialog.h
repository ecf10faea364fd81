#pragma once
// A plain dialog of the framework, kept for windows that need no skin.
// GUI thread only.

#include <QDialog>

class CVZDialog : public QDialog
{
public:
    using QDialog::QDialog;
};
