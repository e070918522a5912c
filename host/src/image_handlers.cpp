/*
 * Looks each format up in wxImage's global handler list and adds it only when missing, so repeated
 * calls add nothing.
 */
#include "image_handlers.h"

#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>

namespace {

template <class Handler>
void registerOnce(wxBitmapType type)
{
    // wxImage takes ownership of the handler and deletes it at cleanup.
    if (!wxImage::FindHandler(type))
        wxImage::AddHandler(new Handler);
}

}  // namespace

void registerIconImageHandlers()
{
    registerOnce<wxPNGHandler>(wxBITMAP_TYPE_PNG);
    registerOnce<wxGIFHandler>(wxBITMAP_TYPE_GIF);
    registerOnce<wxICOHandler>(wxBITMAP_TYPE_ICO);
}

void registerAllImageHandlers()
{
    registerIconImageHandlers();
    registerOnce<wxJPEGHandler>(wxBITMAP_TYPE_JPEG);
    registerOnce<wxTIFFHandler>(wxBITMAP_TYPE_TIFF);
}
