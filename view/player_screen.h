// WMain — the player screen: stacks (bottom to top) the video surface, the idle screen, the
// cover, the loading overlay, the text and exam overlays, the error overlay, the control bar,
// the title bar and the floating sidebar button; lays them out on resize with the video kept
// at its aspect ratio, and hides the bars after three idle ticks.
//
// Interface thread only. Owns every child through the widget tree. The text and exam overlays
// come from other modules and are handed in with AttachTextOverlay / AttachExamOverlay (before
// or after Build); WMain re-parents, sizes, stacks and hides them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "media/media_item.h"
#include "media/video_frame.h"
#include "view/seek_slider.h"

class MError;
class MImage;
class MLoad;
class MVideo;
class WFoot;
class WHead;
class WLogo;
class BButton;

class WMain : public QWidget {
    Q_OBJECT
public:
    explicit WMain(QWidget* parent = nullptr);
    ~WMain() override;

    // Second construction step: the overlays, control bar and sidebar button.
    void Build();
    bool Built() const { return built_; }

    void AttachTextOverlay(QWidget* text);
    void AttachExamOverlay(QWidget* exam);

    // A course opens: courseImage is its cover name, pictureFolder its "data" folder. Ends the
    // loading state, shows the cover (when its file is there), and re-creates the surface when
    // vgpu/vhwd/vquality changed since it was made.
    void Prepare(const QString& courseImage, const QString& pictureFolder);
    // A cover picture reached the data folder after Prepare: shown only where the screen shows a
    // cover now (the course's, or an audio item's), never over a video.
    void CoverArrived();
    // On Started: the item is open with a picture of width × height (0 × 0 for audio); the
    // control bar shows its name, duration and chapters.
    void ShowItem(const MediaItem& item, int width, int height);
    // On Paint: hands the frame to the surface (dropped when there is none).
    void ShowFrame(VideoFrame frame);
    // On Loading.
    void ShowLoading(double fraction, const QString& text);
    // When an entry stops: hides every overlay of the item (loading, error, text, exam, cover,
    // control bar) and drops the surface's picture.
    void Reset();
    // Reset, then the error overlay shows the triple (code 0 leaves everything hidden).
    void ShowError(int code, int value, const QString& text);
    // The one way back to the idle screen (a course closed, nothing open): Reset, forget the
    // course's cover, show the logo.
    void ShowIdle();
    void ShowCourseImage();
    // Auto-hide step: active on mouse or key activity, inactive once per idle second. The bars
    // do not hide while the keyboard focus is in one of them.
    void ShowControls(bool active);
    void SetSidebarShown(bool shown);
    void SetSidebarVertical(bool vertical);

    // The surface position and size for video w × h in a screen of the given size.
    static QRect FitVideo(const QSize& screen, int videoWidth, int videoHeight);

    MVideo* Surface() const { return surface_; }
    QWidget* SurfaceWidget() const;
    WLogo* Logo() const { return logo_; }
    WHead* Head() const { return head_; }
    WFoot* Foot() const { return foot_; }
    MLoad* Load() const { return load_; }
    MImage* Image() const { return image_; }
    MError* Error() const { return error_; }
    BButton* SideButton() const { return side_; }
    QWidget* TextOverlay() const { return text_; }
    QWidget* ExamOverlay() const { return exam_; }
    int IdleTicks() const { return idleTicks_; }
    bool ItemOpen() const { return itemOpen_; }

Q_SIGNALS:
    // The picture folder changed (the exam overlay reads its pictures from it).
    void PictureFolderChanged(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateSurface();
    void Layout();
    void Restack();
    void UpdateSidebarIcons();
    void Attach(QPointer<QWidget>& slot, QWidget* overlay);

    bool built_ = false;
    bool sidebarShown_ = true;
    bool sidebarVertical_ = false;
    bool itemOpen_ = false;
    bool coverWanted_ = false;   // the cover overlay is what shows (course idle or audio item)
    QString coverName_;          // the picture it shows
    int videoWidth_ = 1280;
    int videoHeight_ = 720;
    bool surfaceGpu_ = false;
    bool surfaceHwd_ = false;
    int surfaceQuality_ = 1;
    int idleTicks_ = 0;
    QString courseImage_;
    MVideo* surface_ = nullptr;

    WLogo* logo_ = nullptr;
    WHead* head_ = nullptr;
    MImage* image_ = nullptr;
    MLoad* load_ = nullptr;
    QPointer<QWidget> exam_;
    QPointer<QWidget> text_;
    BButton* side_ = nullptr;
    MError* error_ = nullptr;
    WFoot* foot_ = nullptr;
};
