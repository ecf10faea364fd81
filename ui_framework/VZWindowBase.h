#pragma once
// Base of every skinned dialog of the client: a frameless QDialog that the
// application core shows, hides, moves and closes through the control
// interface, with its corners bevelled by a window mask. The mask follows the size only when a
// subclass asks: a fixed-size dialog calls setLargeCornerMask right after
// setFixedSize, the resizable skinned window re-applies setWindowMask at every
// change of its size. The skin manager is shared and not owned. GUI thread only.

#include "VZUIBase.h"

#include <QDialog>

class CVZSkinObject;
class QBoxLayout;
class QLayout;

class CVZWindowBase : public QDialog, public vzuibase::IVZUIControlBase
{
    Q_OBJECT

public:
    // The lowest kButtonBandHeight pixels of a skinned dialog are its grey
    // button band (the frame picture's lower slice); the dialog's body ends
    // kBandClearance pixels above it.
    static constexpr int kButtonBandHeight = 45;
    static constexpr int kBandClearance = 6;

    explicit CVZWindowBase(QWidget* parent = nullptr);
    ~CVZWindowBase() override = default;

    // The rectangle less two-pixel bevels at each corner.
    virtual void setWindowMask();
    // The rectangle less the two-pixel top and three-pixel bottom bevels.
    virtual void setLargeCornerMask();

    void showControl() override;
    void hideControl() override;
    void getControlRect(int* left, int* top, int* right, int* bottom) override;
    void setControlRect(int x, int y, int width, int height) override;
    bool isControlVisible() override;
    int closeControl() override;

protected:
    // Ends `column`, the dialog's own layout, with `buttons` in the button
    // band, `bottom` pixels above the dialog's lower edge. Whatever the
    // column holds before it then ends kBandClearance pixels above the band,
    // so a body never runs into the band, whatever it holds.
    void addButtonBand(QBoxLayout* column, QLayout* buttons, int bottom);

    CVZSkinObject* m_skin; // not owned
};
