# The same as events10k.kvs with wxPython: 10,000 menu commands posted to the
# frame and dispatched by the main loop into a Python handler.
import time
import wx

app = wx.App(False)
frame = wx.Frame(None, title="bench")
menu = wx.Menu()
tick = menu.Append(wx.ID_ANY, "Tick")
bar = wx.MenuBar()
bar.Append(menu, "Bench")
frame.SetMenuBar(bar)
state = {"count": 0, "start": 0.0}

def on_command(event):
    state["count"] += 1
    if state["count"] == 10000:
        print(time.monotonic() - state["start"])
        frame.Close()

frame.Bind(wx.EVT_MENU, on_command, id=tick.GetId())

def start():
    state["start"] = time.monotonic()
    for _ in range(10000):
        wx.PostEvent(frame, wx.CommandEvent(wx.wxEVT_MENU, tick.GetId()))

frame.Show()
wx.CallLater(20, start)
app.MainLoop()
