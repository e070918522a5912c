# The same cycles with wxPython: a page with a button, its label read, the
# page removed and destroyed once the event is over (DestroyLater, the
# toolkit's own list of objects to delete), with WAITING pages waiting first.
import sys, time
import wx

waiting = int(open("waiting.txt").read())
app = wx.App(False)
frame = wx.Frame(None, title="bench")
panel = wx.Panel(frame)
book = wx.Notebook(panel)
sizer = wx.BoxSizer(wx.VERTICAL)
sizer.Add(book, 1, wx.EXPAND)
panel.SetSizer(sizer)
kept_page = wx.Panel(book)
book.AddPage(kept_page, "kept", True)
keep = wx.Button(kept_page, label="kept")

def remove(index):
    page = book.GetPage(index)
    book.RemovePage(index)
    page.Hide()
    page.DestroyLater()

def run():
    for _ in range(waiting):
        book.AddPage(wx.Panel(book), "w", False)
        remove(1)
    start = time.monotonic()
    for _ in range(1000):
        page = wx.Panel(book)
        book.AddPage(page, "p", False)
        button = wx.Button(page, label="b")
        button.GetLabel()
        remove(1)
    cycles = time.monotonic() - start
    start = time.monotonic()
    for _ in range(2000):
        keep.GetLabel()
    print(cycles, time.monotonic() - start)
    frame.Close()

frame.Show()
wx.CallLater(20, run)
app.MainLoop()
