#include "BRFramework/BRImages.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"

#include "support/PngHeader.h"

#include <gtest/gtest.h>

// The model's two readers of picture bytes from documents and peers decode through the capped
// reader of BRImages: a header claiming a huge picture gives nothing, a small picture reads.
TEST(KesaPictureDecoding, EachReaderRefusesAPictureBeyondTheCap)
{
    QImage small(6, 4, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    const QByteArray smallPng = PNGDataRepresentation(small);
    const QByteArray hugePng = testsupport::pngClaimingSize(100'000, 100'000);

    const auto legacyPicture = [](const QByteArray& bytes) {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(platform::Value(bytes), "picture");
        platform::KeyedUnarchiver coder(archiver.encodedData());
        return imageWithData(decodeLegacyPicture(coder, u"picture", "test")).size();
    };
    const auto thumbnail = [](const QByteArray& bytes) {
        return KesaTrackThumbnailRenderer::trackThumbnailFromPng(bytes).size();
    };
    EXPECT_EQ(legacyPicture(smallPng), QSize(6, 4));
    EXPECT_EQ(thumbnail(smallPng), QSize(6, 4));
    EXPECT_TRUE(legacyPicture(hugePng).isEmpty());
    EXPECT_TRUE(thumbnail(hugePng).isEmpty());
}
