/*
 * Picks one picture out of a file's tags and returns its bytes. The container kind decides which
 * TagLib class parses the stream, and the pictures found are offered in tag order to one Choice,
 * which holds the winner until the end. The helpers differ only in how they walk a tag, while the
 * preference between pictures lies wholly in Choice. The TagLib objects for one file share a
 * single stream, so a further parse must start again from its beginning.
 */
#include "sound/EmbeddedPicture.h"

#include "tag/FileReader.h"
#include "tag/TagStream.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace zarnu::sound {

namespace {

// Picture types as ID3v2, FLAC and ASF number them alike.
constexpr int kFrontCover = 3;

// Keeps the first picture, and the first front cover over any other.
class Choice {
  public:
    void Offer(int type, const TagLib::ByteVector& data) {
        // Empty data is refused first, so a blank entry cannot take the slot. With types 0, 3, 3
        // in that order, the 0 is stored because nothing is held yet, the first 3 replaces it and
        // sets front_, and the second 3 is turned away.
        if (data.isEmpty() || front_ || (!bytes_.empty() && type != kFrontCover))
            return;
        // The bytes are copied because the TagLib file they come from is destroyed before Take
        // hands them out.
        bytes_.assign(data.data(), data.size());
        front_ = type == kFrontCover;
    }
    std::string Take() { return std::move(bytes_); }

  private:
    std::string bytes_;
    bool front_ = false;
};

void OfferId3v2(const TagLib::ID3v2::Tag* tag, Choice& choice) {
    if (!tag)
        return;
    // The cast is checked because the list holds base-class frames; one that is not an attached
    // picture is passed over.
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            choice.Offer(static_cast<int>(picture->type()), picture->picture());
}

void OfferXiph(TagLib::Ogg::XiphComment* comment, Choice& choice) {
    if (!comment)
        return;
    for (const TagLib::FLAC::Picture* picture : comment->pictureList())
        choice.Offer(static_cast<int>(picture->type()), picture->data());
}

void OfferOgg(tag::TagStream& stream, Choice& choice) {
    // An Ogg file may carry several codecs, so each class is tried until one finds the stream
    // valid. The false skips the audio properties, which a picture does not need.
    if (TagLib::Ogg::Vorbis::File vorbis(&stream, false); vorbis.isValid()) {
        OfferXiph(vorbis.tag(), choice);
        return;
    }
    // The failed attempt has moved the read position, and the next parser expects the start of the
    // file.
    stream.seek(0);
    if (TagLib::Ogg::Opus::File opus(&stream, false); opus.isValid()) {
        OfferXiph(opus.tag(), choice);
        return;
    }
    stream.seek(0);
    if (TagLib::Ogg::FLAC::File flac(&stream, false); flac.isValid())
        OfferXiph(flac.tag(), choice);
}

void OfferAsf(TagLib::ASF::Tag* tag, Choice& choice) {
    if (!tag || !tag->contains("WM/Picture"))
        return;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        // An attribute that does not hold a well-formed picture converts to an invalid one, which
        // must not be offered.
        if (picture.isValid())
            choice.Offer(static_cast<int>(picture.type()), picture.picture());
    }
}

} // namespace

std::string ReadEmbeddedPicture(const tag::FileReader& file, const char* path,
                                tag::Container container) {
    Choice choice;
    // Declared ahead of the switch so that it outlives the TagLib file built on it in each case.
    tag::TagStream stream(file, path);
    switch (container) {
    case tag::Container::Mpeg: {
        TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (mpeg.isOpen() && mpeg.hasID3v2Tag())
            OfferId3v2(mpeg.ID3v2Tag(), choice);
        break;
    }
    case tag::Container::Ogg:
        OfferOgg(stream, choice);
        break;
    case tag::Container::Asf: {
        TagLib::ASF::File asf(&stream, false);
        if (asf.isValid())
            OfferAsf(asf.tag(), choice);
        break;
    }
    case tag::Container::Wav: {
        TagLib::RIFF::WAV::File wav(&stream, false);
        if (wav.isValid() && wav.hasID3v2Tag())
            OfferId3v2(wav.ID3v2Tag(), choice);
        break;
    }
    case tag::Container::Flac: {
        TagLib::FLAC::File flac(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (flac.isValid())
            for (const TagLib::FLAC::Picture* picture : flac.pictureList())
                choice.Offer(static_cast<int>(picture->type()), picture->data());
        break;
    }
    case tag::Container::Mp4: {
        // MP4 pictures carry no type: the first counts as the front cover.
        TagLib::MP4::File mp4(&stream, false);
        // The first entry with data sets front_, so later ones are refused.
        if (mp4.isValid() && mp4.tag() && mp4.tag()->contains("covr"))
            for (const TagLib::MP4::CoverArt& art : mp4.tag()->item("covr").toCoverArtList())
                choice.Offer(kFrontCover, art.data());
        break;
    }
    case tag::Container::Aiff: {
        TagLib::RIFF::AIFF::File aiff(&stream, false);
        if (aiff.isValid() && aiff.hasID3v2Tag())
            OfferId3v2(aiff.tag(), choice);
        break;
    }
    case tag::Container::Other:
        break;
    }
    return choice.Take();
}

} // namespace zarnu::sound
