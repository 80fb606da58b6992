<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>hy3tool</name>
    <message>
        <location filename="../main.cpp" line="41"/>
        <source>usage:
</source>
        <translation>使い方:
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="42"/>
        <source>  hy3tool import STOPS.csv OUT.hy3
      one row per stop: name, ticket number, Data(1) .. Data(150); a heading row is allowed
</source>
        <translation>  hy3tool import 停留所.csv 出力.hy3
      停留所ごとに 1 行: 停留所名、整理券番号、データ1 .. データ150。先頭に見出し行があってもかまいません
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="45"/>
        <source>  hy3tool import-triangle TRIANGLE.csv OUT.hy3
      row r: the fares from stops 1 .. r-1 to stop r, then the name of stop r
</source>
        <translation>  hy3tool import-triangle 三角表.csv 出力.hy3
      r 行目: 停留所 1 .. r-1 から停留所 r までの運賃、続けて停留所 r の名前
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="47"/>
        <source>  hy3tool export [--encoding utf8|utf8-bom|sjis] IN.hy3 OUT.csv
      the stops form of a fare data file (UTF-8 unless told otherwise)
</source>
        <translation>  hy3tool export [--encoding utf8|utf8-bom|sjis] 入力.hy3 出力.csv
      運賃データを停留所ごとの形の CSV にします（指定がなければ UTF-8）
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="49"/>
        <source>  hy3tool check IN.hy3
      what the fare board makes of a fare data file
</source>
        <translation>  hy3tool check 入力.hy3
      運賃表示器が運賃データをどう読むかを表示します
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="51"/>
        <source>  hy3tool gtfs-routes FEED
      the routes of a GTFS feed (.zip or folder) and their stop patterns
  hy3tool import-gtfs FEED --route ROUTE_ID [--pattern N | --trip TRIP_ID] --number NNN --out DIR
      NNN.hy3, NNNtp.csv and NNNtp-readings.txt in DIR for one stop pattern of a route
</source>
        <translation>  hy3tool gtfs-routes フィード
      GTFS フィード（.zip またはフォルダー）の路線と、その停留所の並び（パターン）の一覧
  hy3tool import-gtfs フィード --route 路線ID [--pattern 番号 | --trip 便ID] --number 系統番号 --out フォルダー
      路線の一つのパターンから、フォルダーに 系統番号.hy3、系統番号tp.csv、系統番号tp-readings.txt を作る
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="56"/>
        <source>  hy3tool --help | --version
      this usage, or the version
</source>
        <translation>  hy3tool --help | --version
      この使い方、または版数を表示します
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="58"/>
        <source>CSV files are read as UTF-8 (with or without a byte order mark) or Shift-JIS, whichever they are.
</source>
        <translation>CSV ファイルは UTF-8（BOM の有無を問わず）か Shift-JIS のどちらかとして、中身から判断して読みます。
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="95"/>
        <source>hy3tool: %1: is a folder, not a file
</source>
        <translation>hy3tool: %1: ファイルではなくフォルダーです
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="99"/>
        <source>hy3tool: %1: cannot be read: %2
</source>
        <translation>hy3tool: %1: 読めません: %2
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="112"/>
        <source>hy3tool: %1: cannot be written: %2
</source>
        <translation>hy3tool: %1: 書き込めません: %2
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="120"/>
        <source>hy3tool: %1: warning: %2
</source>
        <translation>hy3tool: %1: 警告: %2
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="124"/>
        <source>import needs an input CSV file and an output .hy3 file</source>
        <translation>import には入力の CSV ファイルと出力の .hy3 ファイルを指定してください</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="139"/>
        <source>%1: 1 stop
</source>
        <translation>%1: 停留所 1 か所
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="140"/>
        <source>%1: %2 stops
</source>
        <translation>%1: 停留所 %2 か所
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="153"/>
        <source>--encoding needs utf8, utf8-bom or sjis</source>
        <translation>--encoding には utf8、utf8-bom、sjis のどれかを指定してください</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="164"/>
        <source>unknown encoding &quot;%1&quot; (utf8, utf8-bom or sjis)</source>
        <translation>知らない文字コードです: 「%1」（utf8、utf8-bom、sjis のどれか）</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="166"/>
        <source>export needs an input .hy3 file and an output CSV file</source>
        <translation>export には入力の .hy3 ファイルと出力の CSV ファイルを指定してください</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="179"/>
        <source>check needs one .hy3 file</source>
        <translation>check には .hy3 ファイルを一つ指定してください</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="226"/>
        <source>unknown option &quot;%1&quot;</source>
        <translation>知らないオプションです: %1</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="227"/>
        <source>unknown command &quot;%1&quot;</source>
        <translation>知らないコマンドです: %1</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="67"/>
        <source>line %1, column %2 (%3): &quot;%4&quot; is not a whole number from -32768 to 32767</source>
        <translation>%1 行目 %2 列（%3）: 「%4」は -32768 から 32767 までの整数ではありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="93"/>
        <source>line %1: the name &quot;%2&quot; holds &quot;%3&quot; (U+%4), which Shift-JIS cannot hold</source>
        <translation>%1 行目: 名前「%2」に Shift-JIS で表せない文字「%3」（U+%4）があります</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="100"/>
        <source>line %1: the name is longer than %2 bytes</source>
        <translation>%1 行目: 名前が %2 バイトを超えています</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="118"/>
        <source>a route of one stop cannot be started: a trip starts at any stop but the last</source>
        <translation>停留所が一つだけの系統は始められません（区間に選べるのは最後の停留所より前の停留所です）</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="144"/>
        <source>the file is UTF-16 text; save it as CSV in UTF-8 or Shift-JIS</source>
        <translation>ファイルが UTF-16 のテキストです。UTF-8 か Shift-JIS の CSV として保存してください</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="150"/>
        <source>line %1: the file starts as UTF-8 but is not valid UTF-8</source>
        <translation>%1 行目: UTF-8 で始まるファイルですが、正しい UTF-8 ではありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="162"/>
        <source>line %1: the file is neither UTF-8 nor Shift-JIS text</source>
        <translation>%1 行目: UTF-8 でも Shift-JIS でもないテキストです</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="211"/>
        <source>line %1: text after the closing quote of a field</source>
        <translation>%1 行目: 項目の閉じる引用符のあとに文字があります</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="224"/>
        <source>line %1: a quote opened here is never closed</source>
        <translation>%1 行目: ここで開いた引用符が閉じられていません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="267"/>
        <source>line %1: an empty row between stops; every stop needs its row</source>
        <translation>%1 行目: 停留所の間に空の行があります。停留所ごとに 1 行が必要です</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="269"/>
        <source>line %1: %2 fields; a stop has at most %3 (name, ticket number, %4 values)</source>
        <translation>%1 行目: 項目が %2 個あります。停留所の項目は %3 個まで（名前、整理券番号、データ %4 個）です</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="283"/>
        <source>ticket number</source>
        <translation>整理券番号</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="283"/>
        <source>Data(%1)</source>
        <translation>データ%1</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="292"/>
        <location filename="../hy3csv.cpp" line="304"/>
        <source>the file holds no stops</source>
        <translation>ファイルに停留所がありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="294"/>
        <location filename="../hy3csv.cpp" line="366"/>
        <source>%1 stops; a route has at most %2</source>
        <translation>停留所が %1 か所あります。一つの系統は %2 か所までです</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="308"/>
        <source>%1 stops; a fare table has at most %2, one data column for each earlier ticket</source>
        <translation>停留所が %1 か所あります。運賃表は %2 か所まで（それより前の整理券ごとにデータ 1 列）です</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="318"/>
        <source>line %1: stop %2 needs 1 fare and then its name</source>
        <translation>%1 行目: 停留所 %2 には運賃 1 個と、そのあとに名前が必要です</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="319"/>
        <source>line %1: stop %2 needs %3 fares and then its name</source>
        <translation>%1 行目: 停留所 %2 には運賃 %3 個と、そのあとに名前が必要です</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="321"/>
        <source>; the row has 1 field</source>
        <translation>（この行の項目は 1 個です）</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="321"/>
        <source>; the row has %1 fields</source>
        <translation>（この行の項目は %1 個です）</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="343"/>
        <source>line %1, column %2: the fare from stop %2 to stop %3 is missing</source>
        <translation>%1 行目 %2 列: 停留所 %2 から停留所 %3 までの運賃がありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="347"/>
        <source>fare from stop %1</source>
        <translation>停留所 %1 からの運賃</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="362"/>
        <source>no stops to write</source>
        <translation>書き出す停留所がありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="376"/>
        <source>stop %1: the name &quot;%2&quot; cannot be written in Shift-JIS</source>
        <translation>停留所 %1: 名前「%2」は Shift-JIS で書けません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="386"/>
        <source>stop %1: the name is longer than %2 bytes</source>
        <translation>停留所 %1: 名前が %2 バイトを超えています</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="416"/>
        <source> (see what the program makes of it with: hy3tool check)</source>
        <translation>（プログラムがどう読むかは hy3tool check で確かめられます）</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="426"/>
        <source>stop %1: the name bytes %2 are not Shift-JIS text that converts back unchanged</source>
        <translation>停留所 %1: 名前のバイト列 %2 は、変換しても元に戻る Shift-JIS のテキストではありません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="435"/>
        <source>1 byte after the last record is not part of the fare data and is left out</source>
        <translation>最後のレコードのあとの 1 バイトは運賃データではないので書き出しません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="437"/>
        <source>%1 bytes after the last record are not part of the fare data and are left out</source>
        <translation>最後のレコードのあとの %1 バイトは運賃データではないので書き出しません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="448"/>
        <source>size: 1 byte</source>
        <translation>大きさ: 1 バイト</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="448"/>
        <source>size: %1 bytes</source>
        <translation>大きさ: %1 バイト</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="449"/>
        <source>record count: %1</source>
        <translation>レコード数: %1</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="453"/>
        <source>refused: no records; the program reports that the route has no data registered</source>
        <translation>読めません: レコードがありません。プログラムは系統のデータが登録されていないと報告します</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="456"/>
        <source>refused: the count is negative; the program reports every start section as too high</source>
        <translation>読めません: レコード数が負です。プログラムはどの区間も大きすぎると報告します</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="459"/>
        <source>refused: more than %1 records; the program reports an index out of range</source>
        <translation>読めません: レコードが %1 より多くあります。プログラムはインデックスが有効範囲にないと報告します</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="462"/>
        <source>short: the file ends after %1 of its %2 records</source>
        <translation>不足: %2 レコードのうち %1 レコードでファイルが終わっています</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="468"/>
        <source>short: the file ends after %1 of its %2 records; the program reads stop %2 as an empty name and zeros</source>
        <translation>不足: %2 レコードのうち %1 レコードでファイルが終わっています。プログラムは停留所 %2 を空の名前と 0 として読みます</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="473"/>
        <source>short: the file ends after %1 of its %2 records; the program reads stops %3 to %2 as empty names and zeros</source>
        <translation>不足: %2 レコードのうち %1 レコードでファイルが終わっています。プログラムは停留所 %3 から %2 を空の名前と 0 として読みます</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="486"/>
        <source>start sections accepted: 1 to %1</source>
        <translation>指定できる区間: 1 から %1</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="488"/>
        <source>start sections accepted: none (a trip starts at any stop but the last)</source>
        <translation>指定できる区間: なし（区間に選べるのは最後の停留所より前の停留所です）</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="492"/>
        <source>note: 1 byte after the last record is not read</source>
        <translation>注意: 最後のレコードのあとの 1 バイトは読まれません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="493"/>
        <source>note: %1 bytes after the last record are not read</source>
        <translation>注意: 最後のレコードのあとの %1 バイトは読まれません</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="496"/>
        <source>name of stop %1: not valid Shift-JIS; the program shows %2 in its place</source>
        <translation>停留所 %1 の名前: 正しい Shift-JIS ではありません。プログラムはその部分に %2 を表示します</translation>
    </message>
    <message>
        <location filename="../hy3csv.cpp" line="501"/>
        <source>stops (number, ticket number, name):</source>
        <translation>停留所（番号、整理券番号、名前）:</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="78"/>
        <source>no such file</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="80"/>
        <source>no such folder</source>
        <translation>フォルダーがありません</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="82"/>
        <source>the disk is full</source>
        <translation>ディスクがいっぱいです</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="84"/>
        <source>not allowed to write there (read-only file, folder or file system)</source>
        <translation>そこには書き込めません（読み取り専用のファイル、フォルダー、またはファイルシステム）</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="86"/>
        <source>input/output error</source>
        <translation>入出力エラーです</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="88"/>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="103"/>
        <source>hy3tool: %1: far too large for fare data
</source>
        <translation>hy3tool: %1: 運賃データとしては大きすぎます
</translation>
    </message>
</context>
</TS>
