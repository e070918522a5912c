// Base of every plot object: intrusive reference count, parent link, type
// tag and enabled flag; the smart pointer that containers hold objects by;
// the draw state handed down a scene draw; the one way to raise a failure.
#pragma once

#include <cstdint>

typedef uint32_t luTag;

// Tags: the type letters with the first letter in the highest byte.
enum : luTag {
    TagObject = 0x4C4D50,   // 'LMP', never left in a finished object
    TagRender = 0x4C4D51,   // 'LMQ'
    TagScene = 0x4C4D52,    // 'LMR'
    TagNode = 0x4C4D53,     // 'LMS'
    TagPoint = 0x4C4D54,    // 'LMT'
    TagLine = 0x4C4D55,     // 'LMU'
    TagPolygon = 0x4C4D56,  // 'LMV'
    TagVertex = 0x4C4D57,   // 'LMW'
    TagColor = 0x4C4D58,    // 'LMX'
    TagTexCoord = 0x4C4D59, // 'LMY'
    TagText = 0x4C4D5A,     // 'LMZ'
    TagFont = 0x4C4D5B,     // 'LM['
    TagTexture = 0x4C4D5C,  // 'LM\'
    TagLight = 0x4C4D5D,    // 'LM]'
    TagMaterial = 0x4C4D5E, // 'LM^'
    TagAxis = 0x4C4D5F,     // 'LM_'
    TagColorBar = 0x4C4D60, // 'LM`'
    TagPlot = 0x4C4D61,     // 'LMa'
    TagGlobe = 0x4C4D62,    // 'LMb'
};

// Colour and fitting box handed down every draw.
struct luDrawState {
    float color[4] = {0, 0, 0, 1};
    float box[6] = {0, 0, 0, 0, 0, 0}; // x min, x max, y min, y max, z min, z max
};

class luObject;
// Deletes an object whose count fell to 0. Objects that die while another
// is being deleted (the children of a dying node) wait in a list that the
// outermost call works through, so releasing a scene of any depth takes a
// fixed amount of stack.
void luDeleteObject(luObject* object);

template <class T>
class rcBase {
public:
    int32_t refCount = 0;
};

class luObject : public rcBase<luObject> {
public:
    luObject() = default;
    luObject(const luObject&) = delete;
    luObject& operator=(const luObject&) = delete;
    virtual ~luObject() = default;
    virtual void render(luDrawState* state) { (void)state; }

    luObject* parent = nullptr;
    luTag tag = TagObject;
    bool enabled = true;
};

// Intrusive smart pointer: copies add one to the count, the last release
// deletes the object through its virtual destructor.
template <class T>
class luRCP {
public:
    luRCP() = default;
    explicit luRCP(T* object) : held(object) { retain(held); }
    luRCP(const luRCP& other) : held(other.held) { retain(held); }
    virtual ~luRCP() { reset(); }

    luRCP& operator=(const luRCP& other) { return assign(other.held); }
    luRCP& operator=(T* object) { return assign(object); }

    // Raises the new object's count before the old one's falls, so assigning
    // the object already held never deletes it.
    luRCP& assign(T* object) {
        retain(object);
        T* old = held;
        held = object;
        release(old);
        return *this;
    }
    void reset() {
        T* old = held;
        held = nullptr;
        release(old);
    }
    T* get() const { return held; }
    T* operator->() const { return held; }
    T& operator*() const { return *held; }
    explicit operator bool() const { return held != nullptr; }

private:
    static void retain(T* object) {
        if (object) ++static_cast<luObject*>(object)->refCount;
    }
    static void release(T* object) {
        if (object && --static_cast<luObject*>(object)->refCount == 0)
            luDeleteObject(static_cast<luObject*>(object));
    }
    T* held = nullptr;
};

// The exception that carries a raised text (the thread's error buffer).
struct luError {
    const char* text;
};

enum { luErrorBufferSize = 1024 };

// Joins the non-null texts into the error buffer (cut to fit) and throws
// luError. Nothing is written here: the handler that catches it reports the
// text, and the host prints or shows it once.
[[noreturn]] void luRaiseError(const char* text, const char* second = nullptr,
                               const char* third = nullptr);
