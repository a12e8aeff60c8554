// MVideoG
#include "view/video_surface_gl.h"

#include <QDebug>
#include <QOpenGLContext>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#ifndef GL_UNPACK_ROW_LENGTH
// Draws planar 4:2:0 YUV frames by uploading each plane as a one-channel texture and letting the
// fragment shader turn them into RGB on a rectangle that fills the widget. SetFrame only stores
// the frame and asks for a repaint; the upload waits for paintGL, where the context is current.
// initializeGL has to succeed first, which ready_ records. ReleaseGL undoes it, and a new context
// starts again from initializeGL.
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

// Corners in triangle strip order: bottom left, bottom right, top left, top right. OpenGL keeps
// the pointer and reads the array at draw time, so it must outlive the calls that set it.
const GLfloat kPositions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
// The picture's first row is at the top of the widget.
const GLfloat kTexCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};

const char kVertex[] =
    "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = vIn;tOut = tIn;}";

// mat3 is filled column by column, so the groups are the Y, U and V factors: red is 1.2 Y + 1.6 V,
// green 1.2 Y - 0.4 U - 0.8 V, blue 1.2 Y + 2 U, after the offsets are taken off. Samples of 0.07,
// 0.5 and 0.5 give black.
const char kFragment[] =
    "%1varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;"
    "void main(void) {vec3 yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;"
    "yuv.y = texture2D(tU, tOut).r - 0.5;yuv.z = texture2D(tV, tOut).r - 0.5;"
    "rgb = mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-0.40,\t\t2.00,1.6,\t\t\t-0.80,\t\t0) * yuv;"
    "gl_FragColor = vec4(rgb, 1);}";

}  // namespace

MVideoG::MVideoG(QWidget* parent, int quality) : QOpenGLWidget(parent), quality_(quality)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    lower();
}

MVideoG::~MVideoG()
{
    // The base destructor destroys the context, which would call ReleaseGL on an object that is
    // no longer an MVideoG: release here and drop that connection first.
    if (QOpenGLContext* gl = context())
        disconnect(gl, &QOpenGLContext::aboutToBeDestroyed, this, &MVideoG::ReleaseGL);
    ReleaseGL();
}

const char* MVideoG::VertexSource()
{
    return kVertex;
}

QString MVideoG::FragmentSource(bool openGLES, int quality)
{
    QString precision;
    if (openGLES) {
        const char* p = quality == 3 ? "lowp" : quality == 2 ? "mediump" : "highp";
        // OpenGL ES has no default float precision in fragment shaders, so one must be declared;
        // on desktop OpenGL the placeholder becomes empty and quality has no effect.
        precision = QStringLiteral("precision %1 float;").arg(QLatin1String(p));
    }
    return QString::fromLatin1(kFragment).arg(precision);
}

bool MVideoG::Drawable(const AVFrame* f)
{
    if (!f || f->width <= 0 || f->height <= 0)
        return false;
    if (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P)
        return false;
    // Each plane must hold at least one row of its width; negative strides (bottom-up
    // pictures) cannot be expressed as an unpack row length.
    return f->data[0] && f->data[1] && f->data[2] && f->linesize[0] >= f->width
        && f->linesize[1] >= f->width / 2 && f->linesize[2] >= f->width / 2;
}

void MVideoG::SetGeometry(const QPoint& pos, const QSize& size)
{
    move(pos);
    setFixedSize(size);
}

void MVideoG::SetVideoSize(int width, int height)
{
    setVisible(width != 0);
    if (width != 0) {
        // Drops the previous picture so that it cannot appear under the new size.
        SetFrame(VideoFrame());
        videoWidth_ = width;
        videoHeight_ = height;
    }
}

void MVideoG::SetFrame(VideoFrame frame)
{
    // Frames that arrive before the next repaint replace each other; only the last is uploaded.
    frame_ = std::move(frame);
    ++frameSerial_;
    update();
}

void MVideoG::initializeGL()
{
    // A re-parented widget gets a new context: drop names that belonged to the old one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MVideoG::ReleaseGL,
            Qt::UniqueConnection);
    gl_ = context()->functions();
    gl_->initializeOpenGLFunctions();
    gl_->glEnable(GL_DEPTH_TEST);

    program_ = std::make_unique<QOpenGLShaderProgram>();
    const bool es = context()->isOpenGLES();
    bool ok = program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    // ok stands last so that the fragment shader is compiled even if the vertex shader failed.
    ok = program_->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentSource(es, quality_)) && ok;
    // Attribute locations take effect at linking, so they are bound before it; 0 and 1 match the
    // pointers set below.
    program_->bindAttributeLocation("vIn", 0);
    program_->bindAttributeLocation("tIn", 1);
    ok = ok && program_->link() && program_->bind();
    if (!ok) {
        qWarning() << "MVideoG: shader program failed:" << program_->log();
        ready_ = false;
        return;
    }
    gl_->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    gl_->glEnableVertexAttribArray(1);

    gl_->glGenTextures(3, textures_);
    const char* samplers[3] = {"tY", "tU", "tV"};
    for (int i = 0; i < 3; ++i) {
        gl_->glActiveTexture(GL_TEXTURE0 + i);
        gl_->glBindTexture(GL_TEXTURE_2D, textures_[i]);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampler i reads texture unit i. Setting a uniform needs the program bound, which the
        // link step above did.
        program_->setUniformValue(samplers[i], i);
    }
    gl_->glClearColor(0, 0, 0, 0);
    ready_ = true;
}

void MVideoG::resizeGL(int w, int h)
{
    if (gl_)
        gl_->glViewport(0, 0, w, h == 0 ? 1 : h);
}

void MVideoG::paintGL()
{
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const AVFrame* f = frame_.get();
    if (!ready_ || !Drawable(f)) {
        gl_->glClearColor(0, 0, 0, 0);
        return;
    }
    // Qt composes this widget with its own GL state in between, so bind ours again.
    program_->bind();
    gl_->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    gl_->glEnableVertexAttribArray(1);
    // The default alignment of 4 would round rows up: a row length of 962 would be read as 964 and
    // skew the picture.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        const int w = i == 0 ? f->width : f->width / 2;
        const int h = i == 0 ? f->height : f->height / 2;
        gl_->glActiveTexture(GL_TEXTURE0 + i);
        gl_->glBindTexture(GL_TEXTURE_2D, textures_[i]);
        // The row length counts pixels, which equal bytes in a one-channel format. Width 1918 with
        // a stride of 1920 skips 2 padding bytes per row.
        gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, f->linesize[i]);
        // Storage is specified anew at each paint, so a change of frame size needs no other
        // handling.
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                          f->data[i]);
    }
    // Qt uploads textures in this context too, and a leftover row length would garble them.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Reports the widget's size in device pixels, since the picture is stretched over all of it:
    // 640 at ratio 1.5 gives 960.
    NotePainted(int(std::lround(width() * devicePixelRatioF())), int(std::lround(height() * devicePixelRatioF())),
                FrameObserver::Paint::OpenGL);
}

void MVideoG::ReleaseGL()
{
    // gl_ is null before initialization and after a release, so a repeated call does nothing.
    if (!gl_ || !context())
        return;
    // Textures and the program can only be deleted with their context current.
    makeCurrent();
    gl_->glDeleteTextures(3, textures_);
    textures_[0] = textures_[1] = textures_[2] = 0;
    program_.reset();
    ready_ = false;
    doneCurrent();
    gl_ = nullptr;
}
