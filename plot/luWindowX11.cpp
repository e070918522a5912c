// The preview window on X11: a plain window of our own (no toolkit, so it
// works the same from kvrun and from kvw), painted by drawing the scene
// off-screen and putting the pixels into the window, with a modal event
// loop until the window manager's close or Escape.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "luRender.h"
#include "luWindow.h"

namespace {
// Xlib's default handler ends the process on a protocol error; a preview
// must not take the script's host down with it.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A lost connection (the server gone, or the client killed) goes through
// Xlib's I/O error handler, whose default prints and ends the process, and
// then through the display's exit handler. For the preview's display the
// first returns and the second raises, so the loss ends show with a runtime
// error; any other display keeps the handler it had.
Display* previewDisplay = nullptr;
XIOErrorHandler previousIOHandler = nullptr;

int previewIOError(Display* display) {
    if (display != previewDisplay && previousIOHandler) return previousIOHandler(display);
    return 0;
}

void previewConnectionLost(Display*, void* lost) {
    *static_cast<bool*>(lost) = true;
    luRaiseError("preview window is not available: the X connection was lost");
}

// The connection, window and image of one show, released however it ends.
class PreviewWindow {
public:
    explicit PreviewWindow(luRender& renderer) : renderer(renderer) {}
    ~PreviewWindow() {
        if (image) XDestroyImage(image); // frees the pixel block as well
        // On a lost connection no request can go out: only the display's
        // own memory is freed.
        if (window && !lost) XDestroyWindow(display, window);
        if (gc && !lost) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
        if (display) {
            XSetErrorHandler(previousHandler);
            XSetIOErrorHandler(previousIOHandler);
            previewDisplay = nullptr;
        }
    }

    void open() {
        display = XOpenDisplay(nullptr);
        if (!display) luRaiseError("preview window is not available: no X display (DISPLAY unset or unreachable)");
        previousHandler = XSetErrorHandler(ignoreXError);
        previewDisplay = display;
        previousIOHandler = XSetIOErrorHandler(previewIOError);
        XSetIOErrorExitHandler(display, previewConnectionLost, &lost);
        // A held key repeats as presses only, without a release between
        // them: one turn per key that goes up, however long it was held.
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        int screen = DefaultScreen(display);
        unsigned w = unsigned(renderer.width), h = unsigned(renderer.height);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, w, h, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        XStoreName(display, window, "Lumora");
        // The picture has the renderer's size: the window neither grows
        // nor shrinks.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = int(w);
        hints->min_height = hints->max_height = int(h);
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
        deleteMessage = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &deleteMessage, 1);
        XSelectInput(display, window,
                     ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         PointerMotionMask | StructureNotifyMask);
        gc = XCreateGC(display, window, 0, nullptr);
        makeImage(screen, w, h);
        XMapWindow(display, window);
        XFlush(display);
    }

    // Draws the scene without keeping an image (which also ends a GIF
    // animation and frees the in-memory image, as every paint does) and
    // puts the frame into the window.
    void paint() {
        renderer.grabImage(false);
        // GL writes 4 bytes a pixel: straight into the image's rows when
        // they hold such words, else into a frame of its own, whose rows
        // then go into the visual's narrower pixels.
        const size_t w = size_t(image->width), h = size_t(image->height);
        if (!directPixels) frame.resize(w * h);
        std::vector<void*> rows(h);
        for (size_t y = 0; y < h; ++y)
            rows[y] = directPixels ? static_cast<void*>(image->data + y * size_t(image->bytes_per_line))
                                   : static_cast<void*>(&frame[y * w]);
        renderer.gl.readRows(rows.data());
        if (!directPixels) convertPixels();
        XPutImage(display, window, gc, image, 0, 0, 0, 0, unsigned(image->width), unsigned(image->height));
        XFlush(display);
    }

    // Runs the window's events until it is closed.
    void run(luWindowState& state) {
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            bool repaint = false;
            switch (event.type) {
            case Expose:
                repaint = event.xexpose.count == 0;
                break;
            case KeyRelease:
                // Escape closes on its release, so no key stays down in
                // the server for whichever window comes next.
                switch (XLookupKeysym(&event.xkey, 0)) {
                case XK_Escape: return;
                case XK_Left: repaint = state.arrowKeyUp(0, -10); break;
                case XK_Right: repaint = state.arrowKeyUp(0, 10); break;
                case XK_Up: repaint = state.arrowKeyUp(-10, 0); break;
                case XK_Down: repaint = state.arrowKeyUp(10, 0); break;
                default: break;
                }
                break;
            case ButtonPress:
                if (event.xbutton.button == Button1) state.leftButtonDown(event.xbutton.x, event.xbutton.y);
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1) state.leftButtonUp();
                else if (event.xbutton.button == Button3) repaint = state.rightButtonUp();
                break;
            case MotionNotify:
                repaint = state.mouseMove(event.xmotion.x, event.xmotion.y);
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == deleteMessage) return;
                break;
            case DestroyNotify:
                window = 0; // gone already
                return;
            default:
                break;
            }
            if (repaint) paint();
        }
    }

private:
    void makeImage(int screen, unsigned w, unsigned h) {
        Visual* visual = DefaultVisual(display, screen);
        int depth = DefaultDepth(display, screen);
        char* pixels = static_cast<char*>(std::calloc(size_t(w) * h, 4));
        if (!pixels) luRaiseError("out of memory");
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, pixels, w, h, 32, 0);
        if (!image) {
            std::free(pixels);
            luRaiseError("preview window is not available: no image of the display's format");
        }
        // GL's rows read as 0xAARRGGBB words are the display's own pixels
        // on the usual 24-bit true-colour visual; others are converted.
        directPixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    }

    // Other visuals: each 0xRRGGBB word of the frame scaled into the
    // visual's masks.
    void convertPixels() {
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        auto channel = [](unsigned long mask, uint32_t byte) {
            if (!mask) return 0ul;
            int shift = 0;
            while (!(mask >> shift & 1)) ++shift;
            return (byte * (mask >> shift) / 255ul) << shift;
        };
        for (int y = 0; y < image->height; ++y) {
            const uint32_t* words = &frame[size_t(y) * size_t(image->width)];
            for (int x = 0; x < image->width; ++x) {
                uint32_t p = words[size_t(x)];
                XPutPixel(image, x, y,
                          channel(visual->red_mask, p >> 16 & 0xFF) | channel(visual->green_mask, p >> 8 & 0xFF) |
                              channel(visual->blue_mask, p & 0xFF));
            }
        }
    }

    luRender& renderer;
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    Atom deleteMessage = 0;
    bool directPixels = true;
    bool lost = false; // the connection to the server is gone
    std::vector<uint32_t> frame; // GL's pixels for a visual of other words
    int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
};
} // namespace

void luRender::show(luTransform* object) {
    // A paint ends a GIF animation in progress; ended here, before the
    // window opens, a write that fails is reported like any other.
    closeAnimation();
    PreviewWindow window(*this);
    window.open();
    luWindowState state(this, object);
    window.run(state);
}
