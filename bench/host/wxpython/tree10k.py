# The same as tree10k.kvs with wxPython, keeping the items in a dict by text
# (how a Python program would find them).
import time
import wx

app = wx.App(False)
frame = wx.Frame(None, title="bench")
tree = wx.TreeCtrl(frame)
root = tree.AddRoot("root")
node = tree.AppendItem(root, "node")
items = {}
start = time.monotonic()
for i in range(10000):
    text = "item %d" % i
    items[text] = tree.AppendItem(node, text)
first = time.monotonic() - start
start = time.monotonic()
for i in range(10000):
    tree.AppendItem(items["item %d" % i], "leaf")
print(first, time.monotonic() - start)
frame.Show()
wx.CallLater(10, frame.Close)
app.MainLoop()
