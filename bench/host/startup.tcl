# Start-up benchmark: a titled window that closes itself soon after it shows.
wm title . "wish startup bench"
after 300 exit
