// Picture confinement — what pictures rich text from course documents may show.
//
// Course documents come with a package from anywhere; their HTML must not show (and so leak
// into a screenshot or read off a device) any file of the learner's but the course's own
// pictures. A QLabel has no hook of its own for the resources its text names, so this relies on
// the label's internal QTextDocument: every resource the text will ask for is handed to that
// document before it lays the text out.
//
// Thread: interface thread only.
#pragma once

#include <QImage>
#include <QString>

class QLabel;

// The picture shown in rich text in place of one that may not or cannot be read: the toolkit's
// empty-file picture (never null).
QImage EmptyPictureStandIn();

// Confines the pictures of a rich-text label (course documents' descriptions) like the text
// viewer's: only picture files directly in `dataFolder` are shown, every other picture reference
// (any other local file, background images, style sheets) reads as the empty-file picture or
// as nothing. Call right after setText; a label whose text changes must be confined again.
// Costs a second parse only for texts that could name a resource at all.
void ConfinePictures(QLabel* label, const QString& dataFolder);
