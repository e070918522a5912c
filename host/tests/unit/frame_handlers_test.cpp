// The main frame's bookkeeping of pushed handlers and its parking window,
// with the real toolkit on an X display. Every toolkit assertion counts as a
// failure: the toolkit asserts when a window dies with handlers still pushed.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/popupwin.h>
#include <wx/window.h>

#include "my_evt_handler.h"
#include "my_frame.h"

namespace {

int toolkitAssertions = 0;

void countAssertion(const wxString& file, int line, const wxString&, const wxString& condition,
                    const wxString& message)
{
    ++toolkitAssertions;
    ADD_FAILURE() << "toolkit assertion " << condition << " at " << file << ":" << line << ": "
                  << message;
}

// Counts its own deletions, so the tests see when the frame deletes it.
class CountedHandler : public myEvtHandler {
public:
    CountedHandler(wxWindow* window, int& deletions)
        : myEvtHandler(nullptr, nullptr, window), deletions_(deletions)
    {
    }
    ~CountedHandler() override { ++deletions_; }

private:
    int& deletions_;
};

class FrameHandlers : public ::testing::Test {
protected:
    void SetUp() override { toolkitAssertions = 0; }
    void TearDown() override { EXPECT_EQ(toolkitAssertions, 0); }
};

TEST_F(FrameHandlers, AdoptedHandlerLeadsItsWindowsChain)
{
    int deletions = 0;
    myFrame* frame = new myFrame();
    wxWindow* child = new wxWindow(frame, wxID_ANY);
    auto* handler = new CountedHandler(child, deletions);
    frame->adoptPushedHandler(handler);
    EXPECT_EQ(child->GetEventHandler(), handler);
    ASSERT_EQ(frame->pushedHandlers().size(), 1u);
    EXPECT_EQ(frame->pushedHandlers()[0], handler);
    delete frame;
    EXPECT_EQ(deletions, 1);
}

TEST_F(FrameHandlers, WindowDestroyedBeforeFrameLeavesNoDanglingHandler)
{
    int deletions = 0;
    myFrame* frame = new myFrame();
    wxWindow* dying = new wxWindow(frame, wxID_ANY);
    wxWindow* staying = new wxWindow(frame, wxID_ANY);
    auto* first = new CountedHandler(dying, deletions);
    auto* second = new CountedHandler(staying, deletions);
    auto* third = new CountedHandler(dying, deletions);
    frame->adoptPushedHandler(first);
    frame->adoptPushedHandler(second);
    frame->adoptPushedHandler(third);
    EXPECT_EQ(dying->GetEventHandler(), third);

    delete dying;
    ASSERT_EQ(frame->pushedHandlers().size(), 1u);
    EXPECT_EQ(frame->pushedHandlers()[0], second);
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_EQ(third->window(), nullptr);
    EXPECT_EQ(deletions, 0);  // the frame still owns them

    delete frame;
    EXPECT_EQ(deletions, 3);
}

TEST_F(FrameHandlers, StackedHandlersOnOneWindowAllComeOff)
{
    int deletions = 0;
    myFrame* frame = new myFrame();
    wxWindow* child = new wxWindow(frame, wxID_ANY);
    for (int i = 0; i < 4; ++i)
        frame->adoptPushedHandler(new CountedHandler(child, deletions));
    delete frame;  // the child dies after the handlers came off its chain
    EXPECT_EQ(deletions, 4);
}

TEST_F(FrameHandlers, ParkingWindowIsAHiddenRealWindowOutsideTheLayout)
{
    myFrame* frame = new myFrame();
    wxWindow* parking = frame->parkingWindow();
    ASSERT_NE(parking, nullptr);
    EXPECT_FALSE(parking->IsShown());
    EXPECT_TRUE(parking->IsTopLevel());

    // The frame's one real child still fills its client area.
    wxWindow* only = new wxWindow(frame, wxID_ANY);
    frame->SetClientSize(320, 200);
    frame->Layout();
    EXPECT_EQ(only->GetSize(), frame->GetClientSize());

    // Parking a window with a pushed handler, then ending the frame.
    int deletions = 0;
    wxWindow* parked = new wxWindow(frame, wxID_ANY);
    frame->adoptPushedHandler(new CountedHandler(parked, deletions));
    EXPECT_TRUE(parked->Reparent(parking));
    parked->Hide();
    EXPECT_EQ(parked->GetParent(), parking);
    bool parkedDestroyed = false;
    parked->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == parked)
            parkedDestroyed = true;
        event.Skip();
    });
    delete frame;
    EXPECT_TRUE(parkedDestroyed);
    EXPECT_EQ(deletions, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    wxSetAssertHandler(countAssertion);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
