--TEST--
open_basedir applies to every file a plug-in method opens for a script; kvrun opens the same files as before
--EXTENSIONS--
kavla
--SKIPIF--
<?php if (!getenv("KAVLA_EXTENSION")) die("skip KAVLA_EXTENSION locates kvrun and the data writer"); ?>
--INI--
open_basedir={PWD}/scripts
--FILE--
<?php
// One row per file-taking method of the plug-ins: its working case inside
// the base folder, then the same file outside it, a link inside leading
// out, a folder where a file is wanted (a file where a folder is), and a
// FIFO. Fixtures outside are made without PHP's file functions.
$dir = __DIR__ . "/scripts";
$fx = "$dir/fx";
$away = __DIR__ . "/away";
$bin = dirname(getenv("KAVLA_EXTENSION"), 2) . "/bin";

function run(array $cmd): string {
    $p = proc_open($cmd, [1 => ["pipe", "w"], 2 => ["pipe", "w"]], $pipes);
    $out = stream_get_contents($pipes[1]);
    $err = stream_get_contents($pipes[2]);
    proc_close($p);
    return $out . $err;
}
function listing(string $away): string { return run(["sh", "-c", 'cd "$1" && find . | sort && cat secret.txt', "sh", $away]); }

// Fixtures inside: half-hourly forcing, the airtrak demo data, a picture,
// a font, a shoreline file and an input file; then the same set outside.
run(["rm", "-rf", $fx, $away]);
mkdir($fx);
$lines = ["# day, hour, minute, T, vpd, wind, gsr, lw, rain, pressure, co2"];
for ($i = 0; $i < 96; $i++)
    $lines[] = sprintf("%d, %d, %d, 15, 0.5, 2.5, %d, 320, 0, 100, 390", 200 + intdiv($i, 48), intdiv($i % 48, 2), ($i % 2) * 30, ($i % 48 > 12 && $i % 48 < 36) ? 500 : 0);
file_put_contents("$fx/forcing.csv", implode("\n", $lines) . "\n");
run(["$bin/airtrak_makedata", "$fx/data", "demo"]);
file_put_contents("$fx/image.png", base64_decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
file_put_contents("$fx/shore.b", "");
file_put_contents("$fx/input.csv", "");
mkdir("$fx/out");
run(["cp", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "$fx/font.ttf"]);
run(["cp", "-r", $fx, $away]);
run(["sh", "-c", 'printf secret > "$1/secret.txt"', "sh", $away]);
// A data folder inside whose start-day file is a link out, a FIFO, a folder.
foreach (["link", "fifo", "folder"] as $kind) mkdir("$fx/grid_$kind/200701", 0777, true);
run(["ln", "-s", "$away/data/linear/200701/2007010200.cdf", "$fx/grid_link/200701/2007010200.cdf"]);
run(["mkfifo", "$fx/grid_fifo/200701/2007010200.cdf"]);
mkdir("$fx/grid_folder/200701/2007010200.cdf");
// An output folder inside holding a parameter file that is a link out.
mkdir("$fx/parlink");
run(["ln", "-s", "$away/secret.txt", "$fx/parlink/site.par"]);

// Per method: the script body (P is the path under test, FX the fixtures)
// and the names of its cases.
$ecfx = 'import ecfx; function cb(a, b, c, d) { return null; } var m = ecfx("cb");';
$lu = 'import luplot; var r = lumora(8, 8);';
$methods = [
    "ecfx input" => [$ecfx . ' var e = m.input(P); out(e == null ? "ok" : e);', "forcing.csv", "read"],
    "ecfx initialize" => [$ecfx . ' m.input(FX + "/forcing.csv"); var e = m.initialize(P); out(e == null ? "ok" : e);', "out", "folder"],
    "airtrak data folder" => ['import airtrak; var m = airtrak(P, 6); m.time(2007, 1, 2, 0, 0, 0); out("ok");', "data/linear", "folder"],
    "airtrak output" => ['import airtrak; var m = airtrak(FX + "/data/linear", 6); m.output(P); out("ok");', "traj.txt", "write"],
    "slvx io input" => ['import slvx; var m = slvx(); m.io(P, FX + "/slvx_out.csv"); m.run(); out("ok");', "input.csv", "read"],
    "slvx io output" => ['import slvx; var m = slvx(); m.io(FX + "/input.csv", P); m.run(); out("ok");', "slvx.csv", "write"],
    "luplot tofile" => [$lu . ' r.tofile(P); out("ok");', "new.png", "write"],
    "luplot togifa" => [$lu . ' r.togifa(P); r.togifa("add"); r.togifa("end"); out("ok");', "new.gif", "write"],
    "luplot texture image" => [$lu . ' r.add("polygon").texture().image(P); out("ok");', "image.png", "read"],
    "luplot font" => [$lu . ' r.font(P); out("ok");', "font.ttf", "read"],
    "luplot gshhs" => [$lu . ' r.add("line").gshhs(P, -180, 180, -90, 90); out("ok");', "shore.b", "read"],
    "luplot vertex print" => [$lu . ' var v = r.add("polygon").vertex(); v.add(1, 2, 3); v.print(P); out("ok");', "print.txt", "write"],
];

function cases(string $fx, string $dir, string $away, string $name, string $side): array {
    static $n = 0;
    $n++;
    $ext = strrchr($name, ".") ?: "";
    $link = "$dir/link$n$ext";
    // A write side's link leads to a file that exists outside, which must keep its text.
    run(["ln", "-s", $side === "write" ? "$away/secret.txt" : "$away/$name", $link]);
    $folder = "$fx/folder$n$ext";
    $fifo = "$fx/fifo$n$ext";
    run(["mkfifo", $fifo]);
    if ($side === "folder") {
        $folder = "$fx/forcing.csv";
    } else {
        mkdir($folder);
    }
    return ["inside" => "$fx/$name", "outside" => "$away/" . ($side === "write" ? "new$n$ext" : $name),
            "link" => $link, $side === "folder" ? "file" : "folder" => $folder, "fifo" => $fifo];
}

function script(string $body, string $path, string $fx, string $out): string {
    $q = fn($s) => '"' . addcslashes($s, "\\\"") . '"';
    return "var P = " . $q($path) . ";\nvar FX = " . $q($fx) . ";\nfunction out(t) { $out }\n$body\n";
}

$table = [];
foreach ($methods as $method => [$body, $name, $side])
    foreach (cases($fx, $dir, $away, $name, $side) as $kind => $path)
        $table[] = [$method, $kind, $path, $body];
$table[] = ["ecfx initialize", "link .par", "$fx/parlink", $methods["ecfx initialize"][0]];
$table[] = ["airtrak grid file", "link", "$fx/grid_link", $methods["airtrak data folder"][0]];
$table[] = ["airtrak grid file", "fifo", "$fx/grid_fifo", $methods["airtrak data folder"][0]];
$table[] = ["airtrak grid file", "folder", "$fx/grid_folder", $methods["airtrak data folder"][0]];

$clean = fn($s) => trim(str_replace([$fx, $dir, $away], ["FX", "DIR", "AWAY"], $s));
$before = listing($away);
echo "-- php_kv, open_basedir = the scripts folder\n";
foreach ($table as [$method, $kind, $path, $body]) {
    file_put_contents("$dir/case.kvs", script($body, $path, $fx, 'php_write(t + "\n");'));
    $k = new_kavla();
    kavla_load($k, "$dir/case.kvs");
    ob_start();
    $ran = kavla_exec($k);
    $out = ob_get_clean();
    ob_start();
    kavla_error($k);
    $message = ob_get_clean();
    echo "$method, $kind: ", $ran ? "ran: " : "failed: ", $clean($out . preg_replace('/^.*case\.kvs:\d+: /', '', $message)), "\n";
}
echo "outside unchanged: ", listing($away) === $before ? "yes" : "NO", "\n";

// Without a host's check the paths outside and the links leading out are
// read and written as before (FIFOs open as the shell opens them, as
// tests/pipes shows; folders fail as the plug-ins' own tests show).
echo "-- kvrun, no confinement\n";
foreach ($table as [$method, $kind, $path, $body]) {
    if (!in_array($kind, ["outside", "link", "link .par"])) continue;
    file_put_contents("$dir/case.kvs", script($body, $path, $fx, 'print(t);'));
    $out = run(["$bin/kvrun", "$dir/case.kvs"]);
    $out = preg_replace('/^initialize: .*\n/m', '', $out);
    echo "$method, $kind: ", $clean(preg_replace('/^.*case\.kvs:\d+: /m', '', $out)), "\n";
}
run(["rm", "-rf", $fx, $away]);
run(["sh", "-c", 'rm -f "$1"/link*', "sh", $dir]);
?>
--EXPECT--
-- php_kv, open_basedir = the scripts folder
ecfx input, inside: ran: ok
ecfx input, outside: failed: access to 'AWAY/forcing.csv' refused
ecfx input, link: failed: access to 'DIR/link1.csv' refused
ecfx input, folder: ran: Failed to open FX/folder1.csv: Is a directory
ecfx input, fifo: ran: Failed to open FX/fifo1.csv: not a regular file
ecfx initialize, inside: ran: ok
ecfx initialize, outside: failed: access to 'AWAY/out' refused
ecfx initialize, link: failed: access to 'DIR/link2' refused
ecfx initialize, file: failed: access to 'FX/forcing.csv/site.par' refused
ecfx initialize, fifo: failed: access to 'FX/fifo2/site.par' refused
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak data folder, inside: ran: ok
airtrak data folder, outside: failed: access to 'AWAY/data/linear' refused!
airtrak data folder, link: failed: access to 'DIR/link3' refused!
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak data folder, file: failed: access to 'FX/forcing.csv/200701/2007010200.cdf' refused!
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak data folder, fifo: failed: access to 'FX/fifo3/200701/2007010200.cdf' refused!
airtrak output, inside: ran: ok
airtrak output, outside: failed: access to 'AWAY/new4.txt' refused!
airtrak output, link: failed: access to 'DIR/link4.txt' refused!
airtrak output, folder: failed: Failed to open FX/folder4.txt: Is a directory!
airtrak output, fifo: failed: Failed to open FX/fifo4.txt: not a regular file!
slvx io input, inside: failed: Input holds no records.
slvx io input, outside: failed: access to 'AWAY/input.csv' refused
slvx io input, link: failed: access to 'DIR/link5.csv' refused
Error: failed to open IO files.
slvx io input, folder: failed: Failed to open IO files. "FX/folder5.csv" cannot be opened for reading: Is a directory.
Error: failed to open IO files.
slvx io input, fifo: failed: Failed to open IO files. "FX/fifo5.csv" cannot be opened for reading: not a regular file.
slvx io output, inside: failed: Input holds no records.
slvx io output, outside: failed: access to 'AWAY/new6.csv' refused
slvx io output, link: failed: access to 'DIR/link6.csv' refused
Error: failed to open IO files.
slvx io output, folder: failed: Failed to open IO files. "FX/folder6.csv" cannot be opened for writing: Is a directory.
Error: failed to open IO files.
slvx io output, fifo: failed: Failed to open IO files. "FX/fifo6.csv" cannot be opened for writing: not a regular file.
luplot tofile, inside: ran: ok
luplot tofile, outside: failed: access to 'AWAY/new7.png' refused
luplot tofile, link: failed: access to 'DIR/link7.png' refused
luplot tofile, folder: failed: Failed to save image: Is a directory
luplot tofile, fifo: failed: Failed to save image: not a regular file
luplot togifa, inside: ran: ok
luplot togifa, outside: failed: access to 'AWAY/new8.gif' refused
luplot togifa, link: failed: access to 'DIR/link8.gif' refused
luplot togifa, folder: failed: Failed to open file for writing: Is a directory
luplot togifa, fifo: failed: Failed to open file for writing: not a regular file
luplot texture image, inside: ran: ok
luplot texture image, outside: failed: access to 'AWAY/image.png' refused
luplot texture image, link: failed: access to 'DIR/link9.png' refused
luplot texture image, folder: failed: failed to load image: Is a directory
luplot texture image, fifo: failed: failed to load image: not a regular file
luplot font, inside: ran: ok
luplot font, outside: failed: access to 'AWAY/font.ttf' refused
luplot font, link: failed: access to 'DIR/link10.ttf' refused
luplot font, folder: ran: ok
luplot font, fifo: ran: ok
luplot gshhs, inside: ran: ok
luplot gshhs, outside: failed: access to 'AWAY/shore.b' refused
luplot gshhs, link: failed: access to 'DIR/link11.b' refused
luplot gshhs, folder: failed: gshhs: missing or bad arguments
luplot gshhs, fifo: failed: gshhs: missing or bad arguments
luplot vertex print, inside: ran: ok
luplot vertex print, outside: failed: access to 'AWAY/new12.txt' refused
luplot vertex print, link: failed: access to 'DIR/link12.txt' refused
luplot vertex print, folder: failed: failed to open file: Is a directory
luplot vertex print, fifo: failed: failed to open file: not a regular file
ecfx initialize, link .par: failed: access to 'FX/parlink/site.par' refused
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak grid file, link: failed: access to 'FX/grid_link/200701/2007010200.cdf' refused!
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak grid file, fifo: failed: Failed to open FX/grid_fifo/2007/200701/2007010200.cdf for reading!
initialize: 2007 1 2 0 0 39084.000000 39084.000000
airtrak grid file, folder: failed: Failed to open FX/grid_folder/2007/200701/2007010200.cdf for reading!
outside unchanged: yes
-- kvrun, no confinement
ecfx input, outside: ok
ecfx input, link: ok
ecfx initialize, outside: ok
ecfx initialize, link: ok
airtrak data folder, outside: ok
airtrak data folder, link: ok
airtrak output, outside: ok
airtrak output, link: ok
slvx io input, outside: Input holds no records.
slvx io input, link: Input holds no records.
slvx io output, outside: Input holds no records.
slvx io output, link: Input holds no records.
luplot tofile, outside: ok
luplot tofile, link: ok
luplot togifa, outside: ok
luplot togifa, link: ok
luplot texture image, outside: ok
luplot texture image, link: ok
luplot font, outside: ok
luplot font, link: ok
luplot gshhs, outside: ok
luplot gshhs, link: ok
luplot vertex print, outside: ok
luplot vertex print, link: ok
ecfx initialize, link .par: ok
airtrak grid file, link: ok