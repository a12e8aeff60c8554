// FrameObserver — what happens to the pictures of playback, told to a listener outside the
// player (the playback benchmark counts them). The player itself sets no observer; then every
// report is the load of one null pointer.
//
// A picture is due when the playback clock reached it at normal pace: it was shown, or dropped
// because it was late (before or after scaling). Pictures skipped by the speed rule or thrown
// away by a seek are not due.
//
// Any thread: reports come from the Decoder and Player threads and from the interface thread.
#pragma once

class FrameObserver {
public:
    enum class Ask { Start, Seek };
    enum class Drop { BeforeScale, AfterScale };
    // How a surface painted: put straight into its window, through the toolkit's painter, or
    // with OpenGL.
    enum class Paint { Direct, Toolkit, OpenGL };

    virtual ~FrameObserver() = default;
    // A start or a seek asks for a new picture.
    virtual void PictureAsked(Ask ask) = 0;
    // A due picture was dropped because it was late.
    virtual void PictureDropped(Drop stage) = 0;
    // The Player put a due picture up.
    virtual void PictureShown() = 0;
    // A surface painted a picture it had not painted before, width × height pixels on screen.
    virtual void PicturePainted(int width, int height, Paint how) = 0;
};

// The observer of this process: set before the first item plays, and kept alive until after
// the last (null: none).
void SetFrameObserver(FrameObserver* observer);
FrameObserver* TheFrameObserver();
