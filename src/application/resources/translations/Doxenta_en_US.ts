<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MenuBar</name>
    <message>
        <source>EditMenu</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>SignatureMenu</source>
        <translation>Signature</translation>
    </message>
</context>
<context>
    <name>ConvertWindowController</name>
    <message>
        <source>ConvertationStarted</source>
        <translation>Preparing the conversion...</translation>
    </message>
    <message>
        <source>FileConvertationProgress</source>
        <translation>Converting...</translation>
    </message>
    <message>
        <source>FileDownloadProgress</source>
        <translation>Saving the converted files...</translation>
    </message>
    <message>
        <source>HeavyFileDownloadProgress</source>
        <translation>This takes a while for a large file.
Please wait...</translation>
    </message>
    <message>
        <source>FileConverted</source>
        <translation>Conversion finished.</translation>
    </message>
</context>
<context>
    <name>ApplicationWindow</name>
    <message>
        <source>New tab</source>
        <translation>New tab</translation>
    </message>
</context>
<context>
    <name>TabBar</name>
    <message>
        <source>New tab</source>
        <translation>New tab</translation>
    </message>
    <message>
        <source>New tab (%1)</source>
        <translation>New tab (%1)</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>Are you sure you want to save changes?</source>
        <translation>Are you sure you want to save changes?</translation>
    </message>
    <message>
        <source>Are you sure you want to overwrite the existing file?</source>
        <translation>Are you sure you want to overwrite the existing file?</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source> is protected.</source>
        <translation> is protected.</translation>
    </message>
    <message>
        <source>Enter a password to open document</source>
        <translation>Enter a password to open document</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PresentationWindow</name>
    <message>
        <source>Rotate page left</source>
        <translation>Rotate page left</translation>
    </message>
    <message>
        <source>Rotate page right</source>
        <translation>Rotate page right</translation>
    </message>
    <message>
        <source>Go to previous page</source>
        <translation>Go to previous page</translation>
    </message>
    <message>
        <source>Go to next page</source>
        <translation>Go to next page</translation>
    </message>
    <message>
        <source>Exit presentation mode</source>
        <translation>Exit presentation mode</translation>
    </message>
</context>
<context>
    <name>PrintDialog</name>
    <message>
        <source>Printer:</source>
        <translation>Printer:</translation>
    </message>
    <message>
        <source>Printer Settings</source>
        <translation>Printer Settings</translation>
    </message>
    <message>
        <source>Copy:</source>
        <translation>Copy:</translation>
    </message>
    <message>
        <source>Collate copies</source>
        <translation>Collate copies</translation>
    </message>
    <message>
        <source>Pages for printing:</source>
        <translation>Pages for printing:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <source>For example: 1-3,5,7-15</source>
        <translation>For example: 1-3,5,7-15</translation>
    </message>
    <message>
        <source>Page Subset: </source>
        <translation>Page Subset: </translation>
    </message>
    <message>
        <source>All pages from range</source>
        <translation>All pages from range</translation>
    </message>
    <message>
        <source>Even pages from range</source>
        <translation>Even pages from range</translation>
    </message>
    <message>
        <source>Odd pages from range</source>
        <translation>Odd pages from range</translation>
    </message>
    <message>
        <source>Paper Size:</source>
        <translation>Paper Size:</translation>
    </message>
    <message>
        <source>Scale:</source>
        <translation>Scale:</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>Fit to page</source>
        <translation>Fit to page</translation>
    </message>
    <message>
        <source>Fit to printable area</source>
        <translation>Fit to printable area</translation>
    </message>
    <message>
        <source>Custom:</source>
        <translation>Custom:</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Orientation:</source>
        <translation>Orientation:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Show details</source>
        <translation>Show details</translation>
    </message>
    <message>
        <source>Hide details</source>
        <translation>Hide details</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <translation>From %1 to %2</translation>
    </message>
    <message>
        <source>Scale: %1 % 
Document: %2 x %3 cm 
Paper: %4 x %5 cm</source>
        <translation>Scale: %1 % 
Document: %2 x %3 cm 
Paper: %4 x %5 cm</translation>
    </message>
</context>
</TS>
