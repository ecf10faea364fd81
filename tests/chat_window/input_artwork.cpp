// The send button's artwork: its text piece and its send-key arrow make one
// framed button in every state, the arrow closing the frame at the right.
#include "VZSkinObject.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A pixel of the frame: opaque and darker than the faces.
bool sendArtworkIsEdge(const QImage& picture, int x, int y)
{
    const QColor colour = picture.pixelColor(x, y);
    return colour.alpha() > 200 && colour.lightness() < 180;
}

TEST(SendButtonArtwork, TheArrowPieceClosesTheSendButtonsFrame)
{
    struct Case
    {
        const char* state;
        int sendId, arrowId;
    };
    const Case cases[] = {{"normal", 43, 47}, {"hover", 44, 48}, {"pressed", 45, 49}, {"disabled", 46, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const QImage send = CVZSkinObject::instance()->pixmap(c.sendId).toImage();
        const QImage arrow = CVZSkinObject::instance()->pixmap(c.arrowId).toImage();
        ASSERT_FALSE(send.isNull());
        ASSERT_FALSE(arrow.isNull());
        ASSERT_EQ(send.height(), arrow.height());
        const int middle = arrow.height() / 2;
        EXPECT_TRUE(sendArtworkIsEdge(send, 0, middle)) << "left end";
        EXPECT_FALSE(sendArtworkIsEdge(send, send.width() - 1, middle)) << "the face runs on into the arrow";
        EXPECT_TRUE(sendArtworkIsEdge(arrow, arrow.width() - 1, middle)) << "right end";
        for (int x = 0; x < arrow.width() - 4; ++x) {
            EXPECT_TRUE(sendArtworkIsEdge(arrow, x, 0)) << "top edge at " << x;
            EXPECT_TRUE(sendArtworkIsEdge(arrow, x, arrow.height() - 1)) << "bottom edge at " << x;
        }
    }
}

} // namespace
