#pragma once
// The signature walk indexes the definitions once per scan; the steps that begin a scan's file
// work (the folder lists and the common folders) drop the index of the scan before.
void ForgetSignatureIndex();
