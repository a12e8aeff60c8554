// MVideoG — the OpenGL surface: uploads the three planes of a planar YUV 4:2:0 frame as
// luminance textures (row length set to each plane's stride, no CPU copy) and converts them to
// RGB in the fragment shader. Interface thread only; frame ownership as for MVideo. Frames in
// any other pixel format are dropped and the surface clears to transparent black.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include <memory>

#include "view/video_surface.h"

class MVideoG : public QOpenGLWidget, public MVideo {
    Q_OBJECT
public:
    // quality: the `vquality` value the surface is made with (1 high, 2 medium, 3 low); it picks
    // the float precision on OpenGL ES.
    MVideoG(QWidget* parent, int quality);
    ~MVideoG() override;

    void SetGeometry(const QPoint& pos, const QSize& size) override;
    void SetVideoSize(int width, int height) override;
    void SetFrame(VideoFrame frame) override;

    static const char* VertexSource();
    // The fragment shader: on OpenGL ES it starts with the precision line for quality.
    static QString FragmentSource(bool openGLES, int quality);
    // True when frame carries three 8-bit 4:2:0 planes this surface can upload.
    static bool Drawable(const AVFrame* frame);

    // The shader program linked (false before the first initialisation or on a failed link).
    bool Ready() const { return ready_; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void ReleaseGL();

    QOpenGLFunctions* gl_ = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    GLuint textures_[3] = {0, 0, 0};
    int quality_;
    bool ready_ = false;
};
