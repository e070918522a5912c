-- Start-up and tear-down only: subtracted from the other programs' times.
local x = 0
