#pragma once
#include <QString>
#include <functional>

class PrintEngine;

// Lays a document out into a PDF file at `path`, one page per page of the layout, on the
// session's page (the paper and printed area the printer and the preview use) with the
// company margins. The file is written beside the target under another name and renamed
// into place only when complete, so a failure never leaves a partial file or spoils an
// existing one. False with the reason in *error when the file cannot be written.
// `abandoned`, when given, is asked once the layout is done: true leaves nothing at `path`
// (a file that was there stays as it was), and the result is false with no reason.
bool PdfWrite(const QString& path, const QString& title, const std::function<void(PrintEngine&)>& layout,
              QString* error = nullptr, const std::function<bool()>& abandoned = {});
