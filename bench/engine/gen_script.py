#!/usr/bin/env python3
"""Writes a realistic 1,000-line Kavla script (functions, loops, branches,
array and object literals, strings, formatting, comments) for the parse
benchmark. The script also runs, so a parse that silently skipped text
would show up as a failed run."""
import sys

LINES = 1000


def block(k):
    return f"""# Step {k}: smooth a series, then summarise it.
function smooth_{k}(xs, width) {{
    var out = [];
    var n = length(xs);
    for (var i = 0; i < n; i++) {{
        var lo = max(0, i - width);
        var hi = min(n - 1, i + width);
        var s = 0.0;
        for (var j = lo; j <= hi; j++) s += xs[j];
        push(out, s / (hi - lo + 1));
    }}
    return out;
}}

function summary_{k}(xs) {{
    var r = {{"count": length(xs), "sum": 0.0, "min": INF, "max": -INF}};
    for (v in xs) {{
        r.sum += v;
        if (v < r.min) r.min = v;
        else if (v > r.max) r.max = v;
    }}
    r.mean = r.count > 0 ? r.sum / r.count : NAN;
    return r;
}}

function report_{k}(name, xs) {{
    var r = summary_{k}(smooth_{k}(xs, {k % 3 + 1}));
    var label = upper(substr(name, 0, 1)) + substr(name, 1);
    /* one line per series, fixed width */
    return format("%-12s n=%3d mean=%8.3f span=%6.2f", label, r.count, r.mean, r.max - r.min);
}}

var series_{k} = [{k}, {k + 1}.5, 2.25, -{k % 7}, 0x{k % 16:X}, 1e-3, {k // 2}, 7 // 2, {k} % 5];
var text_{k} = report_{k}("series_{k}", series_{k});
if (find(text_{k}, "nan") >= 0 || length(text_{k}) == 0) error("bad summary in step {k}");
"""


def main():
    out = ["# Generated for the parse benchmark: a long analysis script.", "var checks = 0;"]
    k = 0
    tail = ['checks += 1;', 'print("steps", checks);']
    while True:
        lines = block(k).splitlines()
        if len(out) + len(lines) + 1 + len(tail) > LINES:
            break
        out += lines + [f"checks += 1;"]
        k += 1
    out.append(f"# {k} steps of analysis above.")
    while len(out) + len(tail) < LINES:
        out.append(f"checks += 0;  # filler {len(out)}")
    out += tail
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
