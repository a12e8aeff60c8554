<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ckb_IQ">
<context>
    <name>AEntry</name>
    <message>
        <source>%1% watched</source>
        <translation>%1٪ بینراوە</translation>
    </message>
    <message>
        <source>Audio lesson</source>
        <translation>وانەی دەنگی</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>تەواو بووە</translation>
    </message>
    <message>
        <source>Exam</source>
        <translation>تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>کەوتوو</translation>
    </message>
    <message>
        <source>Locked until %1 is passed</source>
        <translation>داخراوە تا دەرچوون لە %1</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>دەرچوو</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>دەق</translation>
    </message>
    <message>
        <source>Video lesson</source>
        <translation>وانەی ڤیدیۆیی</translation>
    </message>
</context>
<context>
    <name>ATimeLeft</name>
    <message>
        <source>%1 left</source>
        <translation>%1 ماوە</translation>
    </message>
</context>
<context>
    <name>AWSlider</name>
    <message>
        <source>%1 hour</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>%1 minute</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>%1 second</source>
        <translation>%1 چرکە</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 چرکە</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 لە %2</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message>
        <source>%1; downloaded: %2</source>
        <translation>%1؛ داگیراو: %2</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>شوێنی لێدان</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>خێرایی</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>بەرزی دەنگ</translation>
    </message>
</context>
<context>
    <name>BLoad</name>
    <message>
        <source>End Exam</source>
        <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
</context>
<context>
    <name>CourseAdder</name>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول…</translation>
    </message>
    <message>
        <source>Add Course Hint.</source>
        <translation>فۆڵدەری پاکێجی خولێک هەڵبژێرە، یان فۆڵدەرەکە ڕابکێشە و لەسەر ئەم پەنجەرەیە بەری بدە.</translation>
    </message>
    <message>
        <source>Choose Course Package</source>
        <translation>هەڵبژاردنی فۆڵدەری پاکێجی خول</translation>
    </message>
    <message>
        <source>Adding Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Copying %1 of %2 MB.</source>
        <translation>لەبەرگرتنەوەی فایلەکانی خول: %1 لە %2 مێگابایت.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
    <message>
        <source>Course Damaged.</source>
        <translation>ئەم فۆڵدەرە پاکێجی خول نییە، یان پاکێجەکە تێکچووە. هیچ شتێک نەگۆڕدرا.</translation>
    </message>
    <message>
        <source>Course Newer %1 %2.</source>
        <translation>وەشانێکی نوێتری ئەم خولە لە کتێبخانەکەدا هەیە (وەشانی %1؛ وەشانی پاکێجەکە %2). هیچ شتێک نەگۆڕدرا.</translation>
    </message>
    <message>
        <source>Course Copy Failed.</source>
        <translation>فایلەکانی خول لەبەر نەگیرانەوە. هیچ شتێک بۆ کتێبخانەکە زیاد نەکرا.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>خولەکە لە کتێبخانەکەدا پاشەکەوت نەکرا. هیچ شتێک نەگۆڕدرا.</translation>
    </message>
    <message>
        <source>Checking Course.</source>
        <translation>پشکنینی پاکێجی خول…</translation>
    </message>
    <message>
        <source>Course Same Version %1.</source>
        <translation>ئەم وەشانەی خولەکە (وەشانی %1) پێشتر لە کتێبخانەکەدا هەیە. هیچ شتێک لەبەر نەگیرایەوە.</translation>
    </message>
    <message>
        <source>Course Token Changed.</source>
        <translation>ئەم پاکێجە کلیلێکی داگرتنی تر بە گرووپی خولەکە دەدات، و وەشانێکی نوێتری خولێکی کتێبخانەکە نییە. هیچ شتێک نەگۆڕدرا.</translation>
    </message>
    <message>
        <source>Course No Space %1 %2.</source>
        <translation>شوێنی بەتاڵ بۆ فایلەکانی خول بەس نییە (%1 مێگابایت پێویستە، %2 مێگابایت بەتاڵە). هیچ شتێک نەگۆڕدرا.</translation>
    </message>
    <message>
        <source>Course Skipped.</source>
        <translation>خولەکە زیاد کرا. هەندێک بەشی پاکێجەکە وەلا نران چونکە بەستەرن یان فایلی ئاسایی نین:</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>هەڵەی %1 لە کاتی داگرتن لە %2</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دووبارە داگرتنەوە</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>هەوڵدانەوە</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>چوون بۆ تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>پشتگیریی پاکێج</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>داگرتنی وەشانی نوێ</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>یارمەتیی هەڵە</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>هەڵەی %1 لە لێدانی دەنگ.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>تۆ لە تاقیکردنەوەی پێشمەرجی ئەم بەشە دەرنەچوویت.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هەڵەی %1 لە کاتی خوێندنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>لانیکەم %2 مێگابایت لە شوێنی وەگەڕخەری %1 بەتاڵ بکەرەوە.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانی نوێ دابگرە و دایبمەزرێنە.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>ئەم فایلە لەلایەن بڵاوکەرەوە نەخراوەتە سەر ڕاژەکار یان لێی سڕاوەتەوە.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>لێدانی ئەم فایلە پێویستی بە وەشانێکی نوێتری بەرنامەکە هەیە.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>بارکردنی ئەم فایلە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>DL Mismatch.</source>
        <translation>ئەو بەشەی ئەم فایلە کە لەسەر دیسکەکەتە لەگەڵ فایلەکەی سەر ڕاژەکار یەک ناگرێتەوە. دووبارە دایبگرەوە.</translation>
    </message>
    <message>
        <source>DL Server.</source>
        <translation>ڕاژەکاری داگرتن نەیتوانی ئەم فایلە بنێرێت. تکایە دواتر هەوڵ بدەرەوە.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>داگرتن بۆ ئەم هەژمارە سنووردار کراوە. بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دەستگەیشتن بەم بابەتە بەهۆی یەکێک لەم هۆکارانەوە ناکرێت: دەرنەچوون لە تاقیکردنەوەی پێشمەرج، نەدانی قیستەکان یان... بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هەڵەی %1 لە کاتی لێدانی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>هەڵەی نەناسراوی %1-%2 ڕوویدا.</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>کاتی ماوە</translation>
    </message>
    <message>
        <source>Time until the exam can be taken again</source>
        <translation>کات تا دووبارە بەشداریکردن لە تاقیکردنەوە</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>یارمەتیی تۆڕ</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>داخستنی بەرنامە</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>بنکەی زانیاریی بەرنامەکە نەکرایەوە یان دروست نەکرا.</translation>
    </message>
</context>
<context>
    <name>SCourse</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>لیستی خولەکان</translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>لیستی داگرتن</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>ڕێکخستنەوەی هەڵەکان</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>وەستان/داگرتن</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>یارمەتیی داگرتن</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;داگرتنی خشتەکراو ناچالاکە.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;بۆ چالاککردنی داگرتنی خشتەکراو، کاتی دەستپێک و کۆتایی داگرتن لە ڕێکخستنەکانی بەرنامەکەدا دیاری بکە.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;هیچ فایلێک بۆ لیستی داگرتن زیاد نەکراوە.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;بۆ زیادکردنی فایلێک بۆ لیستی داگرتن، کلیکی ڕاستی لەسەر بکە و «زیادکردن بۆ لیستی داگرتن» هەڵبژێرە.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>سڕینەوە لە داگرتن</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>شوێنی پێویست لەسەر دیسک بۆ پاشەکەوتکردنی فایلەکە نەبوو.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>داگرتن بۆ ئەم هەژمارە سنووردار کراوە. بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دەستگەیشتن بەم بابەتە بەهۆی یەکێک لەم هۆکارانەوە ناکرێت: دەرنەچوون لە تاقیکردنەوەی پێشمەرج، نەدانی قیستەکان یان... بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>یارمەتیی ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Caption Settings</source>
        <translation>ڕێکخستنەکانی ژێرنووس</translation>
    </message>
    <message>
        <source>Caption Size</source>
        <translation>قەبارەی ژێرنووس</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>بچووک</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>گەورە</translation>
    </message>
    <message>
        <source>Caption Background</source>
        <translation>باکگراوندی ژێرنووس</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>ڕێکخستنە گشتییەکان</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زمان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>بەردەوامبوونی لێدان لە کاتی دەستپێکردنی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>وەستان و بەردەوامبوون لەگەڵ چالاکبوونی پەنجەرە</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>داگرتنی شەوانە</translation>
    </message>
    <message>
        <source>From</source>
        <translation>لە کاتژمێر</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا کاتژمێر</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>کوژاوە</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>پێویستە بەرنامەکە لەم ماوەیەدا کراوە بێت.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>ڕێکخستنەکانی تۆڕ</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافەر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>داگرتنی فایلی سووک</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>ڕێکخستنەکانی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>پیشاندانی ڤیدیۆ بە پرۆسێسەری گرافیکی</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کوالیتی</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بەرز</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>مامناوەند</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>نزم</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>ڕێکخستنەکانی دەنگ</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>دەرچوون</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>جۆری نموونە</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>ڕێژەی نموونەوەرگرتن</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>دەنگی تاککەناڵ</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>بەهێزکردنی دەنگ</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>ڕێکخستنەوەی بنکەی زانیاریی بەرنامە</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>ڕێکخستنەوەی بەرنامە هەموو خولە تۆمارکراوەکان دەسڕێتەوە، بەڵام فایلەکان ناسڕێتەوە. دڵنیایت لە ڕێکخستنەوەی بەرنامەکە؟</translation>
    </message>
    <message>
        <source>Reset the database</source>
        <translation>ڕێکخستنەوەی بنکەی دراوە</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زمانی بەرنامەکە دوای دەستپێکردنەوە دەگۆڕێت. ئێستا بەرنامەکە دەستپێبکەرەوە؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>دواتر</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>دەستپێکردنەوە</translation>
    </message>
    <message>
        <source>Rewind After Pause</source>
        <translation>گەڕانەوەی چەند چرکەیەک دوای وەستانێکی درێژ</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Passed</source>
        <translation>دەرچوو</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>کەوتوو</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>پەڕەی پشتگیریی پاکێج</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>پەڕەی داگرتن</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>پیشاندانی شوێنی هەڵگرتن</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>گۆڕینی شوێنی هەڵگرتن</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>لەبەرگرتنەوە</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>هەڵبژاردنی شوێنی نوێ</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>سڕینەوەی فایلەکان</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>سڕینەوەی خول</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>دڵنیایت دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>سڕینەوەی خولەکە فایلەکانی ناسڕێتەوە. دڵنیایت دەتەوێت %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Progress Weighting.</source>
        <translation>ڕێژەی پێشکەوتن: هەر وانەیەک بە پێی ماوەکەی و هەر تاقیکردنەوەیەک وەک پێنج خولەک وانە هەژمار دەکرێت.</translation>
    </message>
    <message>
        <source>Continue: %1</source>
        <translation>بەردەوامبوون: %1</translation>
    </message>
    <message>
        <source>%1% done</source>
        <translation>%1٪ تەواوکراوە</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>سڕینەوە لە داگرتن</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>سڕینەوەی %1</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>شوێنی پێویست لەسەر دیسک بۆ پاشەکەوتکردنی فایلەکە نەبوو.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>داگرتن بۆ ئەم هەژمارە سنووردار کراوە. بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دەستگەیشتن بەم بابەتە بەهۆی یەکێک لەم هۆکارانەوە ناکرێت: دەرنەچوون لە تاقیکردنەوەی پێشمەرج، نەدانی قیستەکان یان... بۆ زانیاریی زیاتر پەیوەندی بە پشتگیرییەوە بکە.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/وەستان</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Captions (C)</source>
        <translation>ژێرنووس (C)</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگ/دەنگدار</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>هەمیشە لە سەرەوە</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>بچووککردنەوە</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>گەورەکردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>قەبارەی ئاسایی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>پڕ بە شاشە</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>دەرچوون</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان/شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>زیادکردن بۆ لیستی داگرتن</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>سڕینەوەی فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>دڵنیایت دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>WResume</name>
    <message>
        <source>Continue at %1</source>
        <translation>بەردەوامبوون لە %1</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 لە %2 تەواوکراوە</translation>
    </message>
</context>
<context>
    <name>WShare</name>
    <message>
        <source>%1% watched</source>
        <translation>%1٪ بینراوە</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>No Courses.</source>
        <translation>هێشتا هیچ خولێک لە کتێبخانەکەتدا نییە.</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Close Course First.</source>
        <translation>پێش زیادکردنی خولێکی تر، خولە کراوەکە دابخە.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Understand</source>
        <translation>تێگەیشتم</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زیادکردنی خێرایی لێدان بە هەمان ڕێژە باری پرۆسێسکردن زیاد دەکات و لە ئامێرە کە پرۆسێسەری لاوازیان هەیە دەبێتە هۆی پچڕانی لێدان.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>تاقیکردنەوەکە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>ڕێکخستنەوەی بەرنامە</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>هەڵەی %1 لە کاتی دەستگەیشتن بە بنکەی زانیاری ڕوویدا. ئەگەر دووبارە بووەوە، بەرنامەکە ڕێکبخەرەوە.</translation>
    </message>
</context>
<context>
    <name>WinCaptions</name>
    <message>
        <source>Captions (C)</source>
        <translation>ژێرنووس (C)</translation>
    </message>
    <message>
        <source>The captions could not be fetched: %1</source>
        <translation>ژێرنووس وەرنەگیرا: %1</translation>
    </message>
    <message>
        <source>The captions are being fetched.</source>
        <translation>ژێرنووس وەردەگیرێت.</translation>
    </message>
    <message>
        <source>The captions file is missing.</source>
        <translation>پەڕگەی ژێرنووس نییە.</translation>
    </message>
    <message>
        <source>The captions could not be read: %1</source>
        <translation>ژێرنووس نەخوێندرایەوە: %1</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>قەبارەی پەڕگەکە لە %1 مێگابایت زیاترە</translation>
    </message>
    <message>
        <source>the file is not valid UTF-8 text</source>
        <translation>پەڕگەکە دەقی UTF-8ی دروست نییە</translation>
    </message>
    <message>
        <source>the file is not a WebVTT caption file</source>
        <translation>پەڕگەکە پەڕگەی ژێرنووسی WebVTT نییە</translation>
    </message>
    <message>
        <source>the file cannot be opened</source>
        <translation>پەڕگەکە ناکرێتەوە</translation>
    </message>
    <message>
        <source>The captions file holds no captions.</source>
        <translation>پەڕگەی ژێرنووس هیچ ژێرنووسێکی تێدا نییە.</translation>
    </message>
    <message>
        <source>This lesson has no captions.</source>
        <translation>ئەم وانەیە ژێرنووسی نییە.</translation>
    </message>
    <message>
        <source>Captions: %1 (C)</source>
        <translation>ژێرنووس: %1 (C)</translation>
    </message>
    <message>
        <source>Captions off</source>
        <translation>بێ ژێرنووس</translation>
    </message>
</context>
</TS>
